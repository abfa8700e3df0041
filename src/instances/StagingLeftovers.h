#pragma once

#include <QString>

// The staging folder an earlier run of the launcher left in the instances folder.
namespace StagingLeftovers {
// Renames it out of the way at once, so the stagings of this run start afresh, and removes it, with any that an
// earlier removal left, on the pool.
void clear(const QString& instancesFolder);
}  // namespace StagingLeftovers
