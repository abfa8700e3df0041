#pragma once

#include "community/site/ui/QuillmereWebProfile.h"
#include "util/MainThreadCheck.h"

// Whether this build shows web pages: asked before the test, so the load it may do here is the test's own.
inline bool webPagesAvailable()
{
    MainThreadCheck::AllowedHere allowed;
    return QuillmereWebProfile::available();
}
