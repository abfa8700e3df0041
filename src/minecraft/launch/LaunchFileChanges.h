#pragma once

#include "tasks/SerialPoolQueue.h"

// The launch steps make and remove their temporary files on the pool, one change after another, so that the
// removal at one launch's end never overtakes the next launch's making of the same files.
namespace LaunchFileChanges {
SerialPoolQueue& queue();
}  // namespace LaunchFileChanges
