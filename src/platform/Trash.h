#pragma once

#include <QString>

// The desktop trash shared with file managers: a "files" folder with the trashed items and an "info"
// folder with one ".trashinfo" record per item saying where it came from and when.
namespace Platform {
// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty when neither base folder is known.
QString homeTrashFolder();

// Moves a file or folder into the trash of its volume: the user's trash when it sits on the same volume
// (made when missing), else the volume's own trash folder for this user. Nothing is moved and error says
// why when no trash can be had; an item is never copied into a trash.
bool moveToTrash(const QString& path, QString* pathInTrash, QString* error);
}  // namespace Platform
