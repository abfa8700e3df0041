#include "Parsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtDebug>
#include <QtNumeric>

#include "base/BuildConfig.h"
#include "base/LoggingCategories.h"
#include "util/Json.h"

namespace Parsers {
namespace {
// Raw replies carry tokens: only the credentials category, off by default, may see them.
void logRaw(const QByteArray& data)
{
    if (authCredentials().isDebugEnabled())
        qCDebug(authCredentials) << data;
}

QString defaultSkinUrl(const QString& texture)
{
    return "https://" + BuildConfig.textureHost + "/texture/" + texture;
}
// Functions, not constants: the build constants they read may not exist yet while constants are made.
QString SKIN_URL_STEVE()
{
    return defaultSkinUrl("1a4af718455d4aab528e7a61f86fa25e6a369d1768dcb13f7df319a713eb810b");
}
QString SKIN_URL_ALEX()
{
    return defaultSkinUrl("83cee5ca6afcdb171285aa00e8049c297b2dbeba0efb8ff970a5677a1b644032");
}

// The moment that many seconds after `start`; invalid when no date-time can hold it.
QDateTime secondsAfter(const QDateTime& start, qint64 seconds)
{
    qint64 msecs = 0;
    if (qMulOverflow(seconds, qint64(1000), &msecs) || qAddOverflow(start.toMSecsSinceEpoch(), msecs, &msecs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

bool parseDocument(const QByteArray& data, QJsonDocument& document, const QString& what)
{
    QJsonParseError error;
    document = QJsonDocument::fromJson(data, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    qWarning() << "Failed to parse" << what << "as JSON:" << error.errorString();
    return false;
}
// The id and name every profile answer starts with.
bool readProfileIdentity(const QJsonObject& object, MinecraftProfile& profile)
{
    if (!getString(object.value("id"), profile.id)) {
        qWarning() << "Minecraft profile id is not a string";
        return false;
    }
    if (!getString(object.value("name"), profile.name)) {
        qWarning() << "Minecraft profile name is not a string";
        return false;
    }
    return true;
}
}  // namespace

bool getDateTime(const QJsonValue& value, QDateTime& out)
{
    if (!value.isString())
        return false;
    out = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return out.isValid();
}

bool getString(const QJsonValue& value, QString& out)
{
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool getNumber(const QJsonValue& value, double& out)
{
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool getNumber(const QJsonValue& value, qint64& out)
{
    const std::optional<qint64> number = Json::toWholeNumber(value);
    if (!number)
        return false;
    out = *number;
    return true;
}

bool getBool(const QJsonValue& value, bool& out)
{
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool parseXTokenResponse(const QByteArray& data, Token& token, const QString& name)
{
    qDebug() << "Parsing" << name << ":";
    logRaw(data);
    QJsonDocument document;
    if (!parseDocument(data, document, name + " reply"))
        return false;
    const QJsonObject object = document.object();
    if (!getDateTime(object.value("IssueInstant"), token.issuedAt)) {
        qWarning() << "User IssueInstant is not a timestamp";
        return false;
    }
    if (!getDateTime(object.value("NotAfter"), token.expiresAt)) {
        qWarning() << "User NotAfter is not a timestamp";
        return false;
    }
    if (!getString(object.value("Token"), token.token)) {
        qWarning() << "User Token is not a string";
        return false;
    }
    const QJsonValue claims = object.value("DisplayClaims").toObject().value("xui");
    if (!claims.isArray()) {
        qWarning() << "Missing xui claims array";
        return false;
    }
    for (const QJsonValue& claimValue : claims.toArray()) {
        const QJsonObject claim = claimValue.toObject();
        if (!claim.contains("uhs"))
            continue;
        for (auto it = claim.begin(); it != claim.end(); ++it) {
            QString text;
            if (!getString(it.value(), text)) {
                qWarning() << "display claim" << it.key() << "is not a string...";
                return false;
            }
            token.extra[it.key()] = text;
        }
        token.validity = ValidityLevel::Verified;
        qDebug() << name << "is valid.";
        return true;
    }
    qWarning() << "Missing uhs";
    return false;
}

bool parseMojangResponse(const QByteArray& data, Token& token)
{
    qDebug() << "Parsing Mojang response...";
    logRaw(data);
    QJsonDocument document;
    if (!parseDocument(data, document, "game services login response"))
        return false;
    const QJsonObject object = document.object();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 expiresIn = 0;
    const QDateTime expiresAt =
        getNumber(object.value("expires_in"), expiresIn) ? secondsAfter(now, expiresIn) : QDateTime();
    if (!expiresAt.isValid()) {
        qWarning() << "expires_in is not a valid number";
        return false;
    }
    token.issuedAt = now;
    token.expiresAt = expiresAt;
    QString ignoredName;
    if (!getString(object.value("username"), ignoredName)) {
        qWarning() << "username is not valid";
        return false;
    }
    if (!getString(object.value("access_token"), token.token)) {
        qWarning() << "access_token is not valid";
        return false;
    }
    token.validity = ValidityLevel::Verified;
    qDebug() << "Mojang response is valid.";
    return true;
}

bool parseMinecraftProfile(const QByteArray& data, MinecraftProfile& profile)
{
    qDebug() << "Parsing Minecraft profile...";
    logRaw(data);
    QJsonDocument document;
    if (!parseDocument(data, document, "profile"))
        return false;
    const QJsonObject object = document.object();
    if (!readProfileIdentity(object, profile))
        return false;
    for (const QJsonValue& value : object.value("skins").toArray()) {
        const QJsonObject skin = value.toObject();
        Skin read;
        QString state;
        if (!getString(skin.value("id"), read.id) || !getString(skin.value("state"), state) || state != "ACTIVE" ||
            !getString(skin.value("url"), read.url) || !getString(skin.value("variant"), read.variant))
            continue;
        read.url = upgradedTextureUrl(read.url);
        profile.skin = read;
        break;
    }
    QString wornCape;
    for (const QJsonValue& value : object.value("capes").toArray()) {
        const QJsonObject cape = value.toObject();
        Cape read;
        QString state;
        if (!getString(cape.value("id"), read.id) || !getString(cape.value("state"), state))
            continue;
        if (state == "ACTIVE")
            wornCape = read.id;
        if (!getString(cape.value("url"), read.url) || !getString(cape.value("alias"), read.alias))
            continue;
        read.url = upgradedTextureUrl(read.url);
        profile.capes[read.id] = read;
    }
    profile.currentCape = wornCape;
    profile.validity = ValidityLevel::Verified;
    return true;
}

bool parseMinecraftProfileMojang(const QByteArray& data, MinecraftProfile& profile)
{
    qDebug() << "Parsing Minecraft profile...";
    logRaw(data);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse response as JSON:" << error.errorString();
        return false;
    }
    const QJsonObject object = Json::requireObject(document, "mojang minecraft profile");
    if (!readProfileIdentity(object, profile))
        return false;
    QByteArray payload;
    for (const QJsonValue& value : object.value("properties").toArray()) {
        const QJsonObject property = value.toObject();
        QString name;
        QString encoded;
        if (!getString(property.value("name"), name) || name != "textures" ||
            !getString(property.value("value"), encoded))
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(encoded.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty()) {
            payload = decoded.decoded;
            break;
        }
    }
    if (payload.isEmpty()) {
        qWarning() << "No texture payload data";
        return false;
    }
    const QJsonDocument payloadDocument = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse response as JSON:" << error.errorString();
        return false;
    }
    const QJsonValue textures = Json::requireObject(payloadDocument, "session texture payload").value("textures");
    if (!textures.isObject()) {
        qWarning() << "No textures array in response";
        return false;
    }
    const bool steve = isDefaultModelSteve(profile.id);
    Skin skin{"00000000-0000-0000-0000-000000000000",
              steve ? SKIN_URL_STEVE() : SKIN_URL_ALEX(),
              steve ? "CLASSIC" : "SLIM",
              {}};
    Cape cape;
    bool hasCape = false;
    const QJsonObject texturesObject = textures.toObject();
    for (auto it = texturesObject.begin(); it != texturesObject.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject texture = it.value().toObject();
        if (it.key() == "SKIN") {
            if (!getString(texture.value("url"), skin.url)) {
                qWarning() << "Skin url is not a string";
                return false;
            }
            skin.url = upgradedTextureUrl(skin.url);
            if (const QJsonValue metadata = texture.value("metadata"); metadata.isObject())
                getString(metadata.toObject().value("model"), skin.variant);
        } else if (it.key() == "CAPE") {
            if (!getString(texture.value("url"), cape.url)) {
                qWarning() << "Cape url is not a string";
                return false;
            }
            cape.url = upgradedTextureUrl(cape.url);
            cape.alias = "cape";
            hasCape = true;
        }
    }
    profile.skin = skin;
    if (hasCape) {
        profile.capes = {{"cape", cape}};
        profile.currentCape = "cape";
    }
    profile.validity = ValidityLevel::Verified;
    return true;
}

bool isDefaultModelSteve(QString uuid)
{
    uuid.remove('-');
    if (uuid.size() != 32)
        return true;
    const quint64 high = uuid.left(16).toULongLong(nullptr, 16);
    const quint64 low = uuid.right(16).toULongLong(nullptr, 16);
    const quint64 x = high ^ low;
    return (((x >> 32) ^ x) & 1) == 0;
}
}  // namespace Parsers
