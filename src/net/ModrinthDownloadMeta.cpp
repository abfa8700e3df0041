/*
 * Builds the JSON text from three strings, handing each to Json::writeString so that empty values
 * leave no key behind.
 */
#include "ModrinthDownloadMeta.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "util/Json.h"

namespace Net {
QByteArray ModrinthDownloadMeta::toJson() const
{
    QJsonObject object;
    Json::writeString(object, "reason", reason);
    Json::writeString(object, "game_version", gameVersion);
    Json::writeString(object, "loader", loader);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
}  // namespace Net
