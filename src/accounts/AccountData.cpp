/*
 * Turns an account record into one JSON object of the accounts file and back. Reading runs from
 * resumeStateFromV3 through a token reader and a profile reader, writing from saveState through
 * their counterparts, so a member name changed on one side has to change on the other. Only an
 * unknown or missing type refuses the record; a damaged token or profile just leaves that part
 * empty. What is read back reaches Unverified at most. Token copies inside "extra" are filtered
 * out on writing, not on reading.
 */
#include "AccountData.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QTimeZone>
#include <QtDebug>
#include <QtNumeric>
#include <optional>

#include "base/BuildConfig.h"
#include "util/Json.h"

// The argument is a copy, so replacing edits nothing of the caller's. Text without the plain http
// form of the host comes back unchanged.
QString upgradedTextureUrl(QString url)
{
    return url.replace("http://" + BuildConfig.textureHost, "https://" + BuildConfig.textureHost);
}

namespace {
// Reply copies kept in "extra" may repeat the tokens themselves; those never go to disk.
bool isTokenMember(const QString& key)
{
    // The whole name has to match, in any case: "Access_Token" is a token member, "token_type" is
    // not.
    static const QStringList names{"token", "access_token", "refresh_token", "id_token"};
    return names.contains(key, Qt::CaseInsensitive);
}

// Objects and arrays at any depth; JSON values kept as such are looked into as well.
QVariant withoutTokenMembers(const QVariant& value)
{
    // The kind of value decides how to go deeper. JSON types are first turned into plain maps,
    // lists or scalars, so the second call lands in one of the other cases and the recursion ends.
    switch (value.typeId()) {
        case QMetaType::QJsonValue:
        case QMetaType::QJsonObject:
        case QMetaType::QJsonArray:
            return withoutTokenMembers(QJsonValue::fromVariant(value).toVariant());
        case QMetaType::QVariantMap: {
            QVariantMap kept;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // A token member goes with everything below it, the others are filtered in turn:
                // {"a":{"token":"x","n":1}} becomes {"a":{"n":1}}.
                if (!isTokenMember(it.key()))
                    kept.insert(it.key(), withoutTokenMembers(it.value()));
            }
            return kept;
        }
        case QMetaType::QVariantList: {
            QVariantList kept;
            for (const QVariant& element : value.toList())
                kept.append(withoutTokenMembers(element));
            return kept;
        }
        default:
            return value;
    }
}

QVariantMap storableExtra(const QVariantMap& extra)
{
    // A map goes in, so the map case answers and toMap loses nothing.
    return withoutTokenMembers(extra).toMap();
}

// Whole seconds since 1970; a number that no date-time can hold leaves the time unset.
QDateTime fromSeconds(const QJsonValue& value)
{
    // Seconds become milliseconds, 1700000000 giving 1700000000000. The checked multiplication
    // catches numbers above 9223372036854775, whose product would no longer fit in 64 bits.
    const std::optional<qint64> seconds = Json::toWholeNumber(value);
    qint64 msecs = 0;
    if (!seconds || qMulOverflow(*seconds, qint64(1000), &msecs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// A member that is absent, not an object or empty gives a default token with validity Invalid.
// Inside an object each field stands alone: one of the wrong type is skipped and the rest is still
// read.
Token tokenFromJSONV3(const QJsonObject& parent, const char* key)
{
    Token out;
    const QJsonObject tokenObject = parent.value(QLatin1String(key)).toObject();
    if (tokenObject.isEmpty())
        return out;
    out.issuedAt = fromSeconds(tokenObject.value("iat"));
    out.expiresAt = fromSeconds(tokenObject.value("exp"));
    // Only the token text lifts the validity. An object with nothing but a refresh token fills
    // refreshToken and stays Invalid.
    if (const QJsonValue token = tokenObject.value("token"); token.isString()) {
        out.token = token.toString();
        out.validity = ValidityLevel::Unverified;
    }
    if (const QJsonValue refresh = tokenObject.value("refresh_token"); refresh.isString())
        out.refreshToken = refresh.toString();
    if (const QJsonValue extra = tokenObject.value("extra"); extra.isObject())
        out.extra = extra.toObject().toVariantMap();
    return out;
}

// The parent is touched only in the last step, so a token that is not stored leaves no member
// behind. Times alone are not worth storing: without a text or extra data the token is skipped.
void tokenToJSONV3(QJsonObject& parent, const Token& t, const char* key)
{
    if (!t.persistent)
        return;
    // Filtered before the emptiness test, so extra data made up only of token members counts as
    // none.
    const QVariantMap extra = storableExtra(t.extra);
    if (t.token.isEmpty() && t.refreshToken.isEmpty() && extra.isEmpty())
        return;
    QJsonObject out;
    // Unset times are left out, which reads back as unset. The division drops the milliseconds:
    // 1700000000999 is stored as 1700000000.
    if (t.issuedAt.isValid())
        out["iat"] = t.issuedAt.toMSecsSinceEpoch() / 1000;
    if (t.expiresAt.isValid())
        out["exp"] = t.expiresAt.toMSecsSinceEpoch() / 1000;
    if (!t.token.isEmpty())
        out["token"] = t.token;
    if (!t.refreshToken.isEmpty())
        out["refresh_token"] = t.refreshToken;
    if (!extra.isEmpty())
        out["extra"] = QJsonObject::fromVariantMap(extra);
    parent[QLatin1String(key)] = out;
}

// Missing data is fine; anything but a string is damage.
bool readImageData(const QJsonObject& object, QByteArray& into)
{
    // A missing member leaves the target as it was, while an explicit null is not undefined and so
    // counts as damage. Only the type is checked, since fromBase64 skips characters outside the
    // alphabet by default.
    const QJsonValue data = object.value("data");
    if (data.isUndefined())
        return true;
    if (!data.isString())
        return false;
    into = QByteArray::fromBase64(data.toString().toLatin1());
    return true;
}

// All or nothing: the profile is built in a local and any missing mandatory part gives no result,
// so the caller never gets half a profile. An absent or empty profile object is normal and gives
// no warning.
std::optional<MinecraftProfile> profileFromJSONV3(const QJsonObject& parent)
{
    const QJsonObject profileObject = parent.value("profile").toObject();
    if (profileObject.isEmpty())
        return std::nullopt;
    MinecraftProfile out;
    const QJsonValue id = profileObject.value("id");
    const QJsonValue name = profileObject.value("name");
    if (!id.isString() || !name.isString()) {
        qWarning() << "mandatory profile attributes are missing or of unexpected type";
        return std::nullopt;
    }
    out.id = id.toString();
    out.name = name.toString();

    const QJsonValue skinValue = profileObject.value("skin");
    if (!skinValue.isObject()) {
        qWarning() << "skin is missing";
        return std::nullopt;
    }
    const QJsonObject skinObject = skinValue.toObject();
    const QJsonValue skinId = skinObject.value("id");
    const QJsonValue skinUrl = skinObject.value("url");
    const QJsonValue skinVariant = skinObject.value("variant");
    if (!skinId.isString() || !skinUrl.isString() || !skinVariant.isString()) {
        qWarning() << "mandatory skin attributes are missing or of unexpected type";
        return std::nullopt;
    }
    out.skin.id = skinId.toString();
    out.skin.url = upgradedTextureUrl(skinUrl.toString());
    out.skin.variant = skinVariant.toString();
    if (!readImageData(skinObject, out.skin.data)) {
        qWarning() << "skin data is something unexpected";
        return std::nullopt;
    }

    const QJsonValue capesValue = profileObject.value("capes");
    // An empty array is accepted, a missing member is not; profileToJSONV3 therefore writes the
    // array even without capes.
    if (!capesValue.isArray()) {
        qWarning() << "capes is not an array!";
        return std::nullopt;
    }
    for (const QJsonValue& capeValue : capesValue.toArray()) {
        if (!capeValue.isObject()) {
            qWarning() << "cape is not an object!";
            return std::nullopt;
        }
        const QJsonObject capeObject = capeValue.toObject();
        const QJsonValue capeId = capeObject.value("id");
        const QJsonValue capeUrl = capeObject.value("url");
        const QJsonValue capeAlias = capeObject.value("alias");
        if (!capeId.isString() || !capeUrl.isString() || !capeAlias.isString()) {
            qWarning() << "mandatory cape attributes are missing or of unexpected type";
            return std::nullopt;
        }
        Cape cape{capeId.toString(), upgradedTextureUrl(capeUrl.toString()), capeAlias.toString(), {}};
        if (!readImageData(capeObject, cape.data)) {
            qWarning() << "cape data is something unexpected";
            return std::nullopt;
        }
        // The map is keyed by id, so of two capes with the same id the later one stays.
        out.capes.insert(cape.id, cape);
    }

    // Has to follow the loop above, because the worn cape counts only if it is among the capes
    // read. currentCape is thus either empty or a key of the map; an unknown id is ignored without
    // refusing the profile.
    const QJsonValue currentCape = profileObject.value("cape");
    if (currentCape.isString() && out.capes.contains(currentCape.toString()))
        out.currentCape = currentCape.toString();
    out.validity = ValidityLevel::Unverified;
    return out;
}

// Writes skin and capes in every case, even with empty texts, because profileFromJSONV3 refuses a
// profile that lacks them. Only the worn cape and the image data are optional.
QJsonObject profileToJSONV3(const MinecraftProfile& profile)
{
    QJsonObject out;
    out["id"] = profile.id;
    out["name"] = profile.name;
    if (!profile.currentCape.isEmpty())
        out["cape"] = profile.currentCape;

    QJsonObject skin;
    skin["id"] = profile.skin.id;
    skin["url"] = profile.skin.url;
    skin["variant"] = profile.skin.variant;
    if (!profile.skin.data.isEmpty())
        skin["data"] = QString::fromLatin1(profile.skin.data.toBase64());
    out["skin"] = skin;

    // QMap iterates in key order, which keeps the capes sorted by id.
    QJsonArray capes;
    for (const Cape& cape : profile.capes) {
        QJsonObject capeObject;
        capeObject["id"] = cape.id;
        capeObject["url"] = cape.url;
        capeObject["alias"] = cape.alias;
        if (!cape.data.isEmpty())
            capeObject["data"] = QString::fromLatin1(cape.data.toBase64());
        capes.append(capeObject);
    }
    out["capes"] = capes;
    return out;
}
}  // namespace

// The fallback is a translated text for display. Whether an account has a profile is told by the
// profile id, not by this name.
QString AccountData::profileName() const
{
    if (profile.name.isEmpty())
        return QCoreApplication::translate("AccountData", "No Minecraft profile");
    return profile.name;
}

// Both refusals come before the first member is set, so a refused entry leaves the record
// unchanged. Past the type check the result is true, whatever state the tokens and the profile are
// in.
bool AccountData::resumeStateFromV3(QJsonObject data)
{
    const QJsonValue type = data.value("type");
    if (!type.isString()) {
        qWarning() << "Failed to parse account data: type is missing.";
        return false;
    }
    if (type.toString() == "MSA") {
        kind = AccountKind::Microsoft;
    } else if (type.toString() == "Offline") {
        kind = AccountKind::Offline;
    } else {
        qWarning() << "Failed to parse account data: type is not recognized.";
        return false;
    }

    // An offline entry has these members ignored even if they are present, just as saveState does
    // not write them for that kind.
    if (kind == AccountKind::Microsoft) {
        if (const QJsonValue clientId = data.value("msa-client-id"); clientId.isString())
            msaClientId = clientId.toString();
        msaToken = tokenFromJSONV3(data, "msa");
        userToken = tokenFromJSONV3(data, "utoken");
        xrpMcToken = tokenFromJSONV3(data, "xrp-mc");
    }
    yggToken = tokenFromJSONV3(data, "ygg");
    // Older files spelled the offline placeholder out.
    if (yggToken.token == "offline")
        yggToken.token = offlineAccessToken;

    // The record takes its validity from the profile alone: Unverified when one was read, Invalid
    // otherwise, even if the tokens were fine.
    profile = profileFromJSONV3(data).value_or(MinecraftProfile{});
    validity = profile.validity;
    return true;
}

QJsonObject AccountData::saveState() const
{
    QJsonObject output;
    if (kind == AccountKind::Microsoft) {
        output["type"] = "MSA";
        output["msa-client-id"] = msaClientId;
        tokenToJSONV3(output, msaToken, "msa");
        tokenToJSONV3(output, userToken, "utoken");
        tokenToJSONV3(output, xrpMcToken, "xrp-mc");
    } else {
        output["type"] = "Offline";
    }
    tokenToJSONV3(output, yggToken, "ygg");
    // The id decides whether there is a profile to store. Without the member, reading gives an
    // empty profile again.
    if (!profile.id.isEmpty())
        output["profile"] = profileToJSONV3(profile);
    return output;
}
