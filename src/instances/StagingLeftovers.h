#pragma once

#include <QString>

// The staging folder an earlier run of the launcher left in the instances folder.
namespace StagingLeftovers {
// Renames it out of the way, so the stagings of this run start afresh: one rename, which fails at once when there
// is nothing to take away. For a thread that may wait: the start-up runs it on the pool with the instances
// folder's making, before the list that stages anything is made.
void setAside(const QString& instancesFolder);
// Removes what was set aside, with any that an earlier removal left, on the pool.
void removeSetAside(const QString& instancesFolder);
}  // namespace StagingLeftovers
