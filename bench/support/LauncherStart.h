#pragma once

#include "net/CommitQueue.h"
#include "platform/ProcessFacts.h"

// What the launcher sets up for itself at its start, before any download: a benchmark of the downloads
// measures them under the same limits.
inline void startAsTheLauncherDoes()
{
    Platform::raiseOpenFileLimit(Net::g_openFilesForLargestBatches);
}
