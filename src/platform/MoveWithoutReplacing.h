#pragma once

#include <QString>

namespace Platform {
enum class MoveResult { Moved, TargetExists, Failed };
// Renames a file only when nothing (not even a dangling link) stands at the target; atomic, never copies.
// `systemError`, when given, gets the system's reason for a move that Failed (EXDEV: the two lie on different
// file systems).
MoveResult moveWithoutReplacing(const QString& from, const QString& to, int* systemError = nullptr);
}  // namespace Platform
