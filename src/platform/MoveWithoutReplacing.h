#pragma once

#include <QString>

namespace Platform {
enum class MoveResult { Moved, TargetExists, Failed };
// Renames a file only when nothing (not even a dangling link) stands at the target; atomic, never copies.
MoveResult moveWithoutReplacing(const QString& from, const QString& to);
}  // namespace Platform
