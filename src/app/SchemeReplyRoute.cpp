#include "SchemeReplyRoute.h"

#include <QThreadPool>

#include "app/UrlSchemeRegistration.h"

namespace {
bool schemeOpensThisProgram(bool portable, const QString& programPath)
{
    // Only a copy that may use the scheme claims it.
    return SchemeReplyRoute::decide(portable, programPath, true) && claimUrlScheme(programPath);
}
}  // namespace

SchemeReplyRoute::SchemeReplyRoute(bool portable, const QString& programPath)
    : m_usesUrlScheme(QThreadPool::globalInstance(),
                      [portable, programPath] { return schemeOpensThisProgram(portable, programPath); })
{}

SchemeReplyRoute::~SchemeReplyRoute()
{
    // Nothing writes the desktop's files any more once the route is gone.
    m_usesUrlScheme.wait();
}

bool SchemeReplyRoute::usesUrlScheme() const
{
    return m_usesUrlScheme.get();
}

bool SchemeReplyRoute::decide(bool portable, const QString& programPath, bool schemeRegistered)
{
    // An AppImage runs from a mount point that changes with every start.
    if (portable || programPath.startsWith("/tmp/.mount_"))
        return false;
    return schemeRegistered;
}
