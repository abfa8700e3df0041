/*
 * Collects a session's secrets and swaps them for placeholders by plain text replacement.
 */
#include "CensorFilter.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

CensorFilter createCensorFilterFromSession(const AuthSession::Ptr& session)
{
    CensorFilter filter;
    if (!session)
        return filter;
    const auto addEntry = [&filter](const QString& secret, const QString& placeholder) {
        // A blank secret is left out: QString::replace() with an empty search text would insert
        // the placeholder around every character.
        if (!secret.trimmed().isEmpty())
            filter.insert(secret, placeholder);
    };
    if (session->session != "-")
        addEntry(session->session, QCoreApplication::translate("CensorFilter", "<SESSION ID>"));
    if (session->access_token != "0")
        addEntry(session->access_token, QCoreApplication::translate("CensorFilter", "<ACCESS TOKEN>"));
    addEntry(session->uuid, QCoreApplication::translate("CensorFilter", "<PROFILE ID>"));
    return filter;
}

QString censorSecrets(QString text, const CensorFilter& filter)
{
    QStringList secrets = filter.keys();
    // With the secrets "ab" and "abcd", replacing "ab" first would leave the "cd" of the longer
    // one readable.
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& secret : secrets)
        text.replace(secret, filter.value(secret));
    return text;
}
