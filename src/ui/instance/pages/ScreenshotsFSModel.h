#pragma once

#include <QFileSystemModel>

#include "tasks/SerialPoolQueue.h"

// The screenshots folder as a file model that takes files dropped from elsewhere but not its own. Dropped files are
// copied, moved or linked, and renames made, on the pool, in the order asked; the folder's watch shows them when
// they land.
class ScreenshotsFSModel final : public QFileSystemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenshotsFSModel)
public:
    enum class RenameRefusal { BadName, NameTaken, Failed };
    Q_ENUM(RenameRefusal)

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
    // Renames the file on the pool and answers true once the rename is asked for; the row shows the new name when
    // the folder's model sees it. A name that cannot be a file of this folder is refused at once.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The folder's changes, in the order asked: drops, renames and the page's removals.
    SerialPoolQueue& changes() { return m_changes; }

signals:
    // A rename refused here or by the disk; `name` is the file name asked for.
    void renameRefused(const QString& name, ScreenshotsFSModel::RenameRefusal why);

private:
    SerialPoolQueue m_changes{QStringLiteral("screenshots folder changes")};
};
