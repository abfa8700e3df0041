/*
 * Checks a JSON reply field by field while filling a map from it, and gives up with nullopt at the
 * first entry that fails.
 */
#include "ResidentsReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Quillmere {
namespace {
const QRegularExpression residentNamePattern("^[A-Za-z0-9_]{3,16}$");
}

std::optional<ResidentMap> parseResidents(const QByteArray& body)
{
    // Malformed JSON or a top level that is no object becomes an empty object, which the version
    // test refuses.
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const QJsonValue version = reply.value("version");
    if (!version.isDouble() || version.toDouble() != 1 || !reply.value("residents").isArray())
        return std::nullopt;
    ResidentMap residents;
    // An empty array is valid and gives an empty map.
    for (const QJsonValue& entry : reply.value("residents").toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject resident = entry.toObject();
        const QJsonValue name = resident.value("name");
        const QJsonValue online = resident.value("online");
        if (!name.isString() || !residentNamePattern.match(name.toString()).hasMatch() || !online.isBool())
            return std::nullopt;
        const QString key = name.toString().toLower();
        // "Ann" and "ann" share one key; insert() would silently replace the first flag.
        if (residents.contains(key))
            return std::nullopt;
        residents.insert(key, online.toBool());
    }
    return residents;
}
}  // namespace Quillmere
