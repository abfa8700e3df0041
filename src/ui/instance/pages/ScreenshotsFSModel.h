#pragma once

#include <QFileSystemModel>

// The screenshots folder as a file model that takes files dropped from elsewhere but not its own.
class ScreenshotsFSModel final : public QFileSystemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenshotsFSModel)
public:
    explicit ScreenshotsFSModel(QObject* parent = nullptr);
    ~ScreenshotsFSModel() override = default;

    bool canDropMimeData(const QMimeData* data,
                         Qt::DropAction action,
                         int row,
                         int column,
                         const QModelIndex& parent) const override;
};
