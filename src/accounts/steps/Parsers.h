#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include "accounts/AccountData.h"

// Readers of the sign-in services' replies. Each writes its out-argument only for a value of the right type;
// a parser that returns false keeps what it wrote before the failure.
namespace Parsers {
bool getDateTime(const QJsonValue& value, QDateTime& out);
bool getString(const QJsonValue& value, QString& out);
bool getNumber(const QJsonValue& value, double& out);
// The fraction is dropped; a number beyond the range of qint64 is refused like another type.
bool getNumber(const QJsonValue& value, qint64& out);
bool getBool(const QJsonValue& value, bool& out);

// An Xbox Live token reply; `name` only names the token in the log.
bool parseXTokenResponse(const QByteArray& data, Token& token, const QString& name);
// The game login reply.
bool parseMojangResponse(const QByteArray& data, Token& token);
// The game services profile.
bool parseMinecraftProfile(const QByteArray& data, MinecraftProfile& profile);
// Another player's profile from the game session server, with its Base64 texture payload. Throws
// Json::JsonException when the reply or the payload is JSON but not an object.
bool parseMinecraftProfileMojang(const QByteArray& data, MinecraftProfile& profile);
// Whether a player without a skin of their own wears the classic model: the parity of the UUID's folded hash.
bool isDefaultModelSteve(QString uuid);
}  // namespace Parsers
