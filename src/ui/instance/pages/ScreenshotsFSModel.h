#pragma once

#include <QFileSystemModel>

#include "tasks/SerialPoolQueue.h"

// The screenshots folder as a file model that takes files dropped from elsewhere but not its own. Dropped files are
// copied, moved or linked on the pool, in the order dropped; the folder's watch shows them when they land.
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
    bool dropMimeData(const QMimeData* data,
                      Qt::DropAction action,
                      int row,
                      int column,
                      const QModelIndex& parent) override;

private:
    SerialPoolQueue m_drops{QStringLiteral("dropped screenshots")};
};
