#pragma once

#include <QString>

namespace Platform {
// A folder only the current user can reach, for the single-instance lock and socket:
// $XDG_RUNTIME_DIR when it is a private folder of this user, else a 0700 folder of this user under the
// temporary folder. Empty when neither can be had safely (for example another user owns the fallback).
QString userRuntimeFolder();
// The check behind it: an existing real folder (no link) owned by this user, closed to group and others.
bool isPrivateUserFolder(const QString& path);
}  // namespace Platform
