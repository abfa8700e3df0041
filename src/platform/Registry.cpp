/*
 * Answers null, so callers must check before reading keys.
 */
#include "Registry.h"

namespace Platform {
const Registry* systemRegistry()
{
    return nullptr;
}
}  // namespace Platform
