#include "FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace Platform {
void loadFontConfiguration()
{
    // Qt's font database calls FcInit() itself; once the configuration is loaded that call returns at once.
    FcInit();
}
}  // namespace Platform
