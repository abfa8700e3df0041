#include "SignInReplyRoute.h"

namespace {
SignInReplyRoute* g_installedSignInReplyRoute = nullptr;
}  // namespace

SignInReplyRoute* SignInReplyRoute::current()
{
    return g_installedSignInReplyRoute;
}

void SignInReplyRoute::install(SignInReplyRoute* route)
{
    g_installedSignInReplyRoute = route;
}
