#pragma once

#include <QString>
#include <functional>

// The desktop trash shared with file managers: a "files" folder with the trashed items and an "info"
// folder with one ".trashinfo" record per item saying where it came from and when.
namespace Platform {
// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty when neither base folder is known.
QString homeTrashFolder();

// Moves a file or folder into the trash of its volume: the user's trash when it sits on the same volume
// (made when missing), else the volume's own trash folder for this user. Nothing is moved and error says
// why when no trash can be had; an item is never copied into a trash.
bool moveToTrash(const QString& path, QString* pathInTrash, QString* error);

// Puts a written trash record's data, and its name in the info folder, on disk; true on success. Runs before the
// item moves, which fails when it does. Replaceable so a test can see when it runs or fail it; an empty function
// restores the plain sync.
using TrashRecordSync = std::function<bool(int recordDescriptor, const QString& infoFolder)>;
void setTrashRecordSync(TrashRecordSync sync);
}  // namespace Platform
