#pragma once

#include <QString>

namespace Java {

// Removes one entry of the managed Java folder. A link is only unlinked: what it leads to is the player's own. A
// folder goes only when its real place lies below the real managed folder. False when nothing was removed or
// the removal failed part way.
bool removeManagedJava(const QString& managedFolder, const QString& entryPath);

// The entry of the managed Java folder whose real place holds `javaPath` (a binary's real path), or empty.
QString managedEntryHolding(const QString& managedFolder, const QString& javaPath);

}  // namespace Java
