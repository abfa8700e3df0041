#pragma once

#include <QString>

#include "accounts/SignInReplyRoute.h"

// The running launcher's route for the browser's sign-in reply: through the launcher's URL scheme when the
// desktop hands that scheme to this very program, else to the sign-in's local listener. Portable and
// AppImage copies always use the listener: a registration cannot follow a program that moves.
class SchemeReplyRoute final : public SignInReplyRoute
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchemeReplyRoute)
public:
    // Asks the desktop once, now, and registers the scheme for this program where nothing handles it.
    SchemeReplyRoute(bool portable, const QString& programPath);

    bool usesUrlScheme() const override { return m_usesUrlScheme; }

    static bool decide(bool portable, const QString& programPath, bool schemeRegistered);

private:
    bool m_usesUrlScheme;
};
