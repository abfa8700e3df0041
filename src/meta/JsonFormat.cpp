#include "JsonFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "filesystem/ConfinedPath.h"
#include "meta/Index.h"
#include "meta/ParseException.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "util/Json.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace Meta {
namespace {
void requireKnownMetaFormat(const QJsonObject& obj)
{
    if (parseFormatVersion(obj, true) == MetadataVersion::Invalid)
        throw ParseException(QCoreApplication::translate("QObject", "Unknown format version!"));
}

// A uid that names the file itself must be safe; it becomes part of every path below it.
QString requireSafeUid(const QJsonObject& obj)
{
    const QString uid = Json::requireIsType<QString>(obj, "uid");
    if (!OneSixVersionFormat::isValidUid(uid))
        throw Exception(QString("Package uid '%1' is not a safe path component").arg(uid));
    return uid;
}

qint64 metaReleaseSeconds(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toMSecsSinceEpoch() / 1000 : 0;
}
}  // namespace

void parseIndex(const QJsonObject& obj, Index* index)
{
    requireKnownMetaFormat(obj);
    QList<VersionList::Ptr> lists;
    QSet<QString> seen;
    for (const QJsonObject& package : Json::requireIsArrayOf<QJsonObject>(obj, "packages")) {
        const QString uid = Json::requireIsType<QString>(package, "uid");
        if (!OneSixVersionFormat::isValidUid(uid)) {
            qWarning() << "Skipping package with unsafe uid" << uid;
            continue;
        }
        // One list per uid: the index hands out lists by uid.
        if (seen.contains(uid))
            continue;
        seen.insert(uid);
        auto list = std::make_shared<VersionList>(uid, index->context());
        list->setName(package.value("name").toString());
        list->setSha256(package.value("sha256").toString());
        lists.append(list);
    }
    index->merge(std::make_shared<Index>(index->context(), lists));
}

void parseVersionList(const QJsonObject& obj, VersionList* list)
{
    requireKnownMetaFormat(obj);
    const QString uid = requireSafeUid(obj);
    QList<Version::Ptr> versions;
    for (const QJsonObject& entry : Json::requireIsArrayOf<QJsonObject>(obj, "versions")) {
        const QJsonValue id = entry.value("version");
        if (id.isString() && !FS::ConfinedPath::isOneName(id.toString())) {
            qWarning() << "Skipping version with unsafe id" << id.toString() << "of" << uid;
            continue;
        }
        Version::Ptr version = parseCommonVersion(uid, entry, list->context());
        version->setProvidesRecommendations();
        versions.append(version);
    }
    auto fresh = std::make_shared<VersionList>(uid, list->context());
    fresh->setName(obj.value("name").toString());
    fresh->setVersions(versions);
    list->merge(fresh);
}

void parseVersion(const QJsonObject& obj, Version* version)
{
    requireKnownMetaFormat(obj);
    const QString uid = requireSafeUid(obj);
    Version::Ptr fresh = parseCommonVersion(uid, obj, version->context());
    const QString fileName = QString("%1/%2.json").arg(fresh->uid(), fresh->version());
    fresh->setData(OneSixVersionFormat::versionFileFromJson(QJsonDocument(obj), fileName, obj.contains("order")));
    version->merge(fresh);
}

Version::Ptr parseCommonVersion(const QString& uid, const QJsonObject& obj, Context& context)
{
    const QString id = Json::requireIsType<QString>(obj, "version");
    if (!FS::ConfinedPath::isOneName(id))
        throw Exception(QString("Version id '%1' of %2 is not a safe path component").arg(id, uid));
    auto version = std::make_shared<Version>(uid, id, context);
    version->setTime(metaReleaseSeconds(Json::requireIsType<QString>(obj, "releaseTime")));
    version->setType(obj.value("type").toString());
    version->setRecommended(obj.value("recommended").toBool(false));
    version->setVolatile(obj.value("volatile").toBool(false));
    RequireSet requirements;
    RequireSet conflicts;
    parseRequires(obj, &requirements, "requires");
    parseRequires(obj, &conflicts, "conflicts");
    version->setRequires(requirements, conflicts);
    const QString sha256 = obj.value("sha256").toString();
    if (!sha256.isEmpty())
        version->setSha256(sha256);
    return version;
}
}  // namespace Meta
