/*
 * Turns metadata JSON into plain records and records into live entities. The read functions check
 * the format first, then the names that become paths, and throw before anything live is touched.
 * The apply and merge side then works only with complete records, which is why a bad file changes
 * nothing. The parse functions join both halves for callers already on the entity's thread.
 */
#include "JsonFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "meta/Index.h"
#include "meta/ParseException.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "util/Json.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace Meta {
namespace {
// Called first by each whole-file reader, so no field of an unknown format is interpreted.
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
    // Milliseconds are cut to whole seconds: 1970-01-01T00:01:00Z is 60000 ms and gives 60. Text
    // that is no ISO date gives 0 rather than an error, so one bad date does not reject the file.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time.toMSecsSinceEpoch() / 1000 : 0;
}
}  // namespace

QList<PackageRecord> readIndex(const QJsonObject& obj)
{
    requireKnownMetaFormat(obj);
    QList<PackageRecord> packages;
    QSet<QString> seen;
    for (const QJsonObject& package : Json::requireIsArrayOf<QJsonObject>(obj, "packages")) {
        const QString uid = Json::requireIsType<QString>(package, "uid");
        // An unsafe uid costs only its own entry, while a uid that is missing or not a string
        // throws and rejects the whole index.
        if (!OneSixVersionFormat::isValidUid(uid)) {
            qWarning() << "Skipping package with unsafe uid" << uid;
            continue;
        }
        // One list per uid: the index hands out lists by uid.
        if (seen.contains(uid))
            continue;
        seen.insert(uid);
        // A missing name or sha256 becomes an empty string.
        packages.append({uid, package.value("name").toString(), package.value("sha256").toString()});
    }
    return packages;
}

void applyIndex(const QList<PackageRecord>& packages, Index* index)
{
    QList<VersionList::Ptr> lists;
    for (const PackageRecord& package : packages) {
        auto list = std::make_shared<VersionList>(package.uid, index->context());
        list->setName(package.name);
        list->setSha256(package.sha256);
        lists.append(list);
    }
    // The temporary index serves only to carry the lists into merge(), which decides for each uid
    // between updating a known list and adding a row.
    index->merge(std::make_shared<Index>(index->context(), lists));
}

VersionListRecord readVersionList(const QJsonObject& obj)
{
    requireKnownMetaFormat(obj);
    VersionListRecord list;
    list.uid = requireSafeUid(obj);
    list.name = obj.value("name").toString();
    for (const QJsonObject& entry : Json::requireIsArrayOf<QJsonObject>(obj, "versions")) {
        const QJsonValue id = entry.value("version");
        // Only a string id that is unsafe is skipped. A missing or non-string id goes on to
        // readCommonVersion, whose type check throws and rejects the whole list.
        if (id.isString() && !FS::ConfinedPath::isOneName(id.toString())) {
            qWarning() << "Skipping version with unsafe id" << id.toString() << "of" << list.uid;
            continue;
        }
        VersionRecord version = readCommonVersion(list.uid, entry);
        // Marks the record as coming from a list, which lets Version::mergeFromList take its
        // recommended flag.
        version.providesRecommendations = true;
        list.versions.append(version);
    }
    // Newest first, and equal times keep the file's order: times 300, 100, 300 become the first
    // entry, the third, then the second. An unreadable date counts as 0 and sinks below all later
    // ones.
    std::stable_sort(list.versions.begin(), list.versions.end(),
                     [](const VersionRecord& a, const VersionRecord& b) { return a.time > b.time; });
    return list;
}

VersionRecord readVersion(const QJsonObject& obj)
{
    requireKnownMetaFormat(obj);
    const QString uid = requireSafeUid(obj);
    VersionRecord version = readCommonVersion(uid, obj);
    // Both values are filled in by one arg call, so a percent sequence inside the uid is not
    // replaced by the version. Uid u with version 1.2 gives u/1.2.json.
    const QString fileName = QString("%1/%2.json").arg(version.uid, version.version);
    version.data = OneSixVersionFormat::versionFileFromJson(QJsonDocument(obj), fileName, obj.contains("order"));
    return version;
}

VersionRecord readCommonVersion(const QString& uid, const QJsonObject& obj)
{
    VersionRecord version;
    version.uid = uid;
    // The uid comes from the caller, as a list entry takes that of its list. Version and release
    // time are mandatory; type, flags and sha256 fall back to empty or false.
    version.version = Json::requireIsType<QString>(obj, "version");
    if (!FS::ConfinedPath::isOneName(version.version))
        throw Exception(QString("Version id '%1' of %2 is not a safe path component").arg(version.version, uid));
    version.time = metaReleaseSeconds(Json::requireIsType<QString>(obj, "releaseTime"));
    version.type = obj.value("type").toString();
    version.recommended = obj.value("recommended").toBool(false);
    version.isVolatile = obj.value("volatile").toBool(false);
    parseRequires(obj, &version.requirements, "requires");
    parseRequires(obj, &version.conflicts, "conflicts");
    version.sha256 = obj.value("sha256").toString();
    return version;
}

Version::Ptr makeVersion(const VersionRecord& record, Context& context)
{
    auto version = std::make_shared<Version>(record.uid, record.version, context);
    version->setTime(record.time);
    version->setType(record.type);
    version->setRecommended(record.recommended);
    version->setVolatile(record.isVolatile);
    version->setRequires(record.requirements, record.conflicts);
    // An empty sha256 means the file announced none, so the new version is left without one.
    if (!record.sha256.isEmpty())
        version->setSha256(record.sha256);
    if (record.providesRecommendations)
        version->setProvidesRecommendations();
    return version;
}

void parseIndex(const QJsonObject& obj, Index* index)
{
    applyIndex(readIndex(obj), index);
}

void parseVersionList(const QJsonObject& obj, VersionList* list)
{
    list->mergeRecords(readVersionList(obj));
}

void parseVersion(const QJsonObject& obj, Version* version)
{
    version->merge(readVersion(obj));
}

Version::Ptr parseCommonVersion(const QString& uid, const QJsonObject& obj, Context& context)
{
    return makeVersion(readCommonVersion(uid, obj), context);
}
}  // namespace Meta
