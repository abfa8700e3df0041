#pragma once

#include <QMap>
#include <QString>

#include "accounts/AuthSession.h"

// Secret texts mapped to the placeholders that stand for them in anything shown or logged.
using CensorFilter = QMap<QString, QString>;

// The session text, the access token and the profile id of `session`; empty without a session. The texts an
// offline session carries instead of secrets ("-" and "0") are left alone.
CensorFilter createCensorFilterFromSession(const AuthSession::Ptr& session);

// `text` with every secret of `filter` replaced by its placeholder, longer secrets first so a secret that
// holds another is replaced whole.
QString censorSecrets(QString text, const CensorFilter& filter);
