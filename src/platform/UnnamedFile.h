#pragma once

#include <QString>

namespace Platform {
// A new file in a folder that has no name until it is given one, so an interrupted write leaves nothing
// behind; open for writing. -1 where the system or the file system cannot make one.
int createUnnamedFile(const QString& folder);

// Closes an unnamed file that will not be named; what was written is gone.
void discardUnnamedFile(int descriptor);

enum class NameResult { Named, TargetExists, Failed };
// Gives an unnamed file its name, never replacing what stands there; on failure `error` says why. When the
// system refuses to name unnamed files at all, no further ones are made in this process.
NameResult nameUnnamedFile(int descriptor, const QString& target, QString* error);
}  // namespace Platform
