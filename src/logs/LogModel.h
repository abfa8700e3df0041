#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include "logs/MessageLevel.h"

// A bounded list of log lines kept as a ring, so appends stay constant-time once full.
// Not thread-safe: it belongs to the GUI thread, where its views read it.
class LogModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogModel)
public:
    // Qt::UserRole carries the level as an integer.
    static constexpr int LevelRole = Qt::UserRole;

    explicit LogModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void append(MessageLevel level, QString line);
    void clear();
    QString toPlainText() const;
    // The shown lines, oldest first; cheap (the strings are shared), so a copy can be joined elsewhere.
    QStringList lines() const;

    void suspend(bool suspend) { m_suspended = suspend; }
    bool suspended() const { return m_suspended; }

    // A capacity below 1 is clamped to 1: the ring arithmetic divides by it.
    void setMaxLines(int maxLines);
    int getMaxLines() const { return m_maxLines; }

    void setStopOnOverflow(bool stop) { m_stopOnOverflow = stop; }
    bool stopsOnOverflow() const { return m_stopOnOverflow; }
    void setOverflowMessage(const QString& message) { m_overflowMessage = message; }
    bool isOverFlow() const { return m_numLines >= m_maxLines && m_stopOnOverflow; }

    void setLineWrap(bool state) { m_lineWrap = state; }
    bool wrapLines() const { return m_lineWrap; }
    void setColorLines(bool state) { m_colorLines = state; }
    bool colorLines() const { return m_colorLines; }

    MessageLevel previousLevel() const;

    struct entry
    {
        MessageLevel level;
        QString line;
    };
    // Appends as append() does line by line, with one notice for the rows dropped and one for those added:
    // a view takes a burst of output as one change.
    void appendLines(QList<entry> lines);

private:
    const entry& at(int row) const { return m_content.at((m_firstLine + row) % m_maxLines); }

    QList<entry> m_content;
    int m_maxLines = 1000;
    int m_firstLine = 0;
    int m_numLines = 0;
    bool m_stopOnOverflow = false;
    QString m_overflowMessage = "OVERFLOW";
    bool m_suspended = false;
    bool m_lineWrap = true;
    bool m_colorLines = true;
};
