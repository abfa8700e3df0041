#pragma once

#include <memory>

#include "accounts/AuthSession.h"

// The session of a signed-in Microsoft account, with a token the launch must never show.
inline AuthSession::Ptr signedInSession()
{
    auto session = std::make_shared<AuthSession>();
    session->access_token = "eyJ.secret-token";
    session->uuid = "0123456789abcdef0123456789abcdef";
    session->session = "token:" + session->access_token + ":" + session->uuid;
    session->player_name = "Alex";
    session->user_type = "msa";
    return session;
}
