#include "LaunchFileChanges.h"

namespace LaunchFileChanges {
SerialPoolQueue& queue()
{
    static SerialPoolQueue changes;
    return changes;
}
}  // namespace LaunchFileChanges
