/*
 * One function-local queue, built at first use, serves every caller.
 */
#include "LaunchFileChanges.h"

namespace LaunchFileChanges {
SerialPoolQueue& queue()
{
    static SerialPoolQueue changes("launch files");
    return changes;
}
}  // namespace LaunchFileChanges
