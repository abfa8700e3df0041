#include "SchemeReplyRoute.h"

#include <QThreadPool>

#include "app/UrlSchemeRegistration.h"
#include "platform/WorkPool.h"

namespace {
bool schemeOpensThisProgram(bool portable, const QString& programPath)
{
    // Only a copy that may use the scheme claims it.
    return SchemeReplyRoute::decide(portable, programPath, true) && claimUrlScheme(programPath);
}
}  // namespace

SchemeReplyRoute::SchemeReplyRoute(bool portable, const QString& programPath)
    : m_claim(Platform::workPool(), [answer = m_answer, portable, programPath] {
        Answer expected = NotYet;
        if (answer->compare_exchange_strong(expected, Asking))
            answer->store(schemeOpensThisProgram(portable, programPath) ? Scheme : Listener);
    })
{}

SchemeReplyRoute::~SchemeReplyRoute()
{
    // A claim no pool thread has begun is dropped rather than run here; one under way is waited for, so
    // nothing writes the desktop's files any more once the route is gone.
    Answer expected = NotYet;
    m_answer->compare_exchange_strong(expected, Dropped);
    m_claim.wait();
}

bool SchemeReplyRoute::usesUrlScheme() const
{
    return m_answer->load() == Scheme;
}

bool SchemeReplyRoute::decide(bool portable, const QString& programPath, bool schemeRegistered)
{
    // An AppImage runs from a mount point that changes with every start.
    if (portable || programPath.startsWith("/tmp/.mount_"))
        return false;
    return schemeRegistered;
}
