#include "SchemeReplyRoute.h"

#include "base/BuildConfig.h"
#include "platform/UrlSchemeHandler.h"

SchemeReplyRoute::SchemeReplyRoute(bool portable, const QString& programPath)
    : m_usesUrlScheme(decide(portable,
                             programPath,
                             !portable && Platform::isSchemeHandlerRegistered(BuildConfig.binaryName, programPath)))
{}

bool SchemeReplyRoute::decide(bool portable, const QString& programPath, bool schemeRegistered)
{
    // An AppImage runs from a mount point that changes with every start.
    if (portable || programPath.startsWith("/tmp/.mount_"))
        return false;
    return schemeRegistered;
}
