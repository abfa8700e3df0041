/*
 * Seals and opens the token texts inside one entry of the accounts file, leaving the rest of the
 * entry alone. sealTokens and openTokens share one walk over the token objects and differ only in
 * the function applied to each text. storedSealed walks the same keys and compares an entry with
 * its opened form. All three leave offline entries out.
 */
#include "AccountFileSecrets.h"

#include <QStringList>
#include <QtDebug>
#include <functional>
#include <optional>

#include "accounts/TokenVault.h"

namespace {
// These names match the keys under which AccountData writes its tokens. A token stored there under
// a new key passes through here unsealed until it is listed.
const QStringList tokenKeys{"msa", "utoken", "xrp-mc", "ygg"};
const QStringList secretFields{"token", "refresh_token"};

// Names the place of a text, for instance accounts.json/msa/refresh_token. Sealing and opening
// must hand the vault the same context, so the format is tied to files already stored.
QString contextOf(const QString& key, const QString& field)
{
    return "accounts.json/" + key + "/" + field;
}

// Anything but exactly "Offline" counts, a missing type too, so an entry of unknown kind is sealed
// rather than left in clear.
bool holdsSecrets(const QJsonObject& entry)
{
    return entry.value("type").toString() != "Offline";
}

// Applies `change` to every secret text; no result drops the member, and a token object left with
// nothing worth keeping is dropped as the writer would have.
QJsonObject mapSecrets(QJsonObject entry,
                       const std::function<std::optional<QString>(const QString&, const QString&)>& change)
{
    for (const QString& key : tokenKeys) {
        if (!entry.value(key).isObject())
            continue;
        // This is a copy; changes reach the entry only when it is put back below.
        QJsonObject token = entry.value(key).toObject();
        for (const QString& field : secretFields) {
            const QJsonValue value = token.value(field);
            if (!value.isString())
                continue;
            const std::optional<QString> changed = change(value.toString(), contextOf(key, field));
            if (changed)
                token[field] = *changed;
            else
                token.remove(field);
        }
        // The test is for presence, not content, and also runs when no text was changed: an object
        // left with just "iat" and "exp" goes.
        if (token.contains("token") || token.contains("refresh_token") || token.contains("extra"))
            entry[key] = token;
        else
            entry.remove(key);
    }
    return entry;
}
}  // namespace

namespace AccountFileSecrets {
QJsonObject sealTokens(QJsonObject entry, TokenVault* vault)
{
    if (!holdsSecrets(entry))
        return entry;
    return mapSecrets(
        std::move(entry), [vault](const QString& clear, const QString& context) -> std::optional<QString> {
            // No vault and an empty result are treated alike: the text is dropped, so it does not
            // reach the file in clear. The warning names the place, not the text.
            const QString sealed = vault ? vault->seal(clear, context) : QString();
            if (sealed.isEmpty()) {
                qWarning() << "A token of an account was not saved because it could not be sealed:" << context;
                return std::nullopt;
            }
            return sealed;
        });
}

QJsonObject openTokens(QJsonObject entry, TokenVault* vault)
{
    if (!holdsSecrets(entry))
        return entry;
    return mapSecrets(
        std::move(entry), [vault](const QString& stored, const QString& context) -> std::optional<QString> {
            // Clear text passes through, and without a vault sealed text does too, unchanged. Only
            // a failed opening drops a text.
            if (!vault || !vault->isSealed(stored))
                return stored;
            const std::optional<QString> clear = vault->open(stored, context);
            if (!clear) {
                qWarning() << "A stored token of an account could not be opened; the account must sign in again:"
                           << context;
                return std::nullopt;
            }
            return clear;
        });
}

// One text that is clear or did not open is enough for false. An entry without token texts gives
// true, as there is nothing to seal.
bool storedSealed(const QJsonObject& entry, const QJsonObject& opened, TokenVault* vault)
{
    if (!holdsSecrets(entry))
        return true;
    for (const QString& key : tokenKeys) {
        const QJsonObject token = entry.value(key).toObject();
        const QJsonObject openedToken = opened.value(key).toObject();
        for (const QString& field : secretFields) {
            const QJsonValue value = token.value(field);
            if (!value.isString())
                continue;
            // openTokens drops a text it could not open.
            if (!vault || !vault->isSealed(value.toString()) || !openedToken.value(field).isString())
                return false;
        }
    }
    return true;
}
}  // namespace AccountFileSecrets
