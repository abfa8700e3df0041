#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "accounts/SignInReplyRoute.h"
#include "tasks/PoolWork.h"

// The running launcher's route for the browser's sign-in reply: through the launcher's URL scheme when the
// desktop hands that scheme to this very program, else to the sign-in's local listener. Portable and
// AppImage copies always use the listener: a registration cannot follow a program that moves.
class SchemeReplyRoute final : public SignInReplyRoute
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchemeReplyRoute)
public:
    // Asks the desktop once and registers the scheme for this program where nothing handles it. That reads
    // and writes the desktop's files, so it runs on the pool while the start-up goes on.
    SchemeReplyRoute(bool portable, const QString& programPath);
    ~SchemeReplyRoute() override;

    // False until the desktop has answered: a sign-in started meanwhile uses the listener.
    bool usesUrlScheme() const override;

    static bool decide(bool portable, const QString& programPath, bool schemeRegistered);

private:
    enum Answer { NotYet, Asking, Listener, Scheme, Dropped };
    std::shared_ptr<std::atomic<Answer>> m_answer = std::make_shared<std::atomic<Answer>>(NotYet);
    AwaitedPoolWork m_claim;
};
