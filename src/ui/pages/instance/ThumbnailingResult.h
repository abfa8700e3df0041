#pragma once

#include <QObject>
#include <QString>

// Carries a thumbnail job's outcome from its pool thread back to the model on the GUI thread.
class ThumbnailingResult final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThumbnailingResult)
public:
    ThumbnailingResult() = default;
    ~ThumbnailingResult() override = default;

signals:
    void resultsReady(const QString& path);
    void resultsFailed(const QString& path);

public slots:
    void emitResultsReady(const QString& path) { emit resultsReady(path); }
    void emitResultsFailed(const QString& path) { emit resultsFailed(path); }
};
