#include "InstanceTrashHistory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "util/MainThreadCheck.h"

namespace {
// A freedesktop trash keeps "files/<name>" beside "info/<name>.trashinfo"; once the file has been taken back
// out to `restoredTo`, its info entry would make the trash list an item that is no longer there. The entry goes only
// once the move is on disk: without it, an item still in the trash after a crash could never be restored.
void removeTrashInfoOfRestoredItem(const QString& trashPath, const QString& restoredTo)
{
    const QFileInfo item(trashPath);
    const QDir filesFolder = item.dir();
    if (filesFolder.dirName() != "files")
        return;
    // A file moved back across file systems is a copy, whose data goes to disk with the names.
    const QFileInfo restored(restoredTo);
    const QStringList files = restored.isFile() && !restored.isSymLink() ? QStringList{restoredTo} : QStringList();
    if (!FS::syncFoldersAndFiles({restored.absolutePath(), filesFolder.absolutePath()}, files)) {
        qWarning() << "Keeping the trash entry of" << trashPath << ": its move back is not on disk";
        return;
    }
    const QString info = QDir::cleanPath(filesFolder.absoluteFilePath("../info/" + item.fileName() + ".trashinfo"));
    const QFileInfo infoFile(info);
    if (!infoFile.isFile() || infoFile.isSymLink())
        return;
    if (!QFile::remove(info))
        qWarning() << "Could not remove the trash entry" << info;
}
}  // namespace

InstanceTrashHistory::Restored InstanceTrashHistory::restore(TrashHistoryItem trashed)
{
    MainThreadCheck::warnIfMain("moving an instance back from the trash");
    Restored restored{std::move(trashed), false, true};
    TrashHistoryItem& item = restored.item;

    // A folder made meanwhile under the old name keeps it; the restored instance takes a free one.
    while (QDir(item.rootPath).exists()) {
        item.id += '1';
        item.rootPath += '1';
    }
    if (!QDir().rename(item.trashPath, item.rootPath)) {
        qWarning() << "Moving" << item.trashPath << "back to" << item.rootPath << "failed!";
        restored.shortcutsRestored = false;
        return restored;
    }
    qDebug() << "Moving" << item.trashPath << "back to" << item.rootPath;
    removeTrashInfoOfRestoredItem(item.trashPath, item.rootPath);
    restored.folderRestored = true;

    for (const TrashShortcutItem& shortcutItem : item.shortcuts) {
        const QString& filePath = shortcutItem.shortcut.filePath;
        if (QDir(filePath).exists()) {
            qWarning() << "Shortcut" << shortcutItem.trashPath << "original directory" << filePath << "already exists!";
            restored.shortcutsRestored = false;
            continue;
        }
        if (!QFile::rename(shortcutItem.trashPath, filePath)) {
            qWarning() << "Moving shortcut from" << shortcutItem.trashPath << "back to" << filePath << "failed!";
            restored.shortcutsRestored = false;
            continue;
        }
        qDebug() << "Moving shortcut from" << shortcutItem.trashPath << "back to" << filePath;
        removeTrashInfoOfRestoredItem(shortcutItem.trashPath, filePath);
    }
    return restored;
}
