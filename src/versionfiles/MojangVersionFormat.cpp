/*
 * Converts version documents and their libraries between JSON and VersionFile and Library objects.
 * Fields that must be there go through Json::requireIsType directly, while optional ones are first
 * tested with contains. A value that is doubtful but leaves the rest readable becomes a problem on
 * the object being read. The converters for single files, asset indexes and download maps build on
 * readDownloadInfo and downloadInfoToJson, so a field common to them belongs in those two.
 */
#include "MojangVersionFormat.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>

#include "base/BuildConfig.h"
#include "util/Json.h"
#include "versionfiles/TimeStamps.h"
#include "versionfiles/VersionFile.h"

namespace MojangVersionFormat {
namespace {
// The newest vendor document revision this launcher understands.
constexpr int supportedLauncherVersion = 18;

QString tr(const char* text)
{
    return QCoreApplication::translate("MojangVersionFormat", text);
}

QDateTime readTime(const QJsonObject& in, const QString& key)
{
    // A missing time and one that is not a string are treated alike: a null string goes to the
    // time parser and reading goes on.
    const QJsonValue value = in.value(key);
    return timeFromS3Time(value.isString() ? value.toString() : QString());
}

void writeTime(QJsonObject& out, const QString& key, const QDateTime& time)
{
    if (!time.isNull())
        out.insert(key, timeToS3Time(time));
}

MojangAssetIndexInfo::Ptr assetIndexFromJson(const QJsonObject& obj)
{
    // This constructor leaves `known` true, which is what lets writeVersionProperties write the
    // record out again.
    auto info = std::make_shared<MojangAssetIndexInfo>();
    Bits::readDownloadInfo(info, obj);
    info->totalSize = Json::requireIsType<int>(obj, "totalSize");
    info->id = Json::requireIsType<QString>(obj, "id");
    return info;
}

QJsonObject assetIndexToJson(const MojangAssetIndexInfo::Ptr& info)
{
    QJsonObject out = downloadInfoToJson(info);
    out.insert("totalSize", info->totalSize);
    out.insert("id", info->id);
    return out;
}

QMap<QString, MojangDownloadInfo::Ptr> downloadMapFromJson(const QJsonObject& obj)
{
    QMap<QString, MojangDownloadInfo::Ptr> map;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        map.insert(it.key(), downloadInfoFromJson(Json::requireIsType<QJsonObject>(it.value())));
    return map;
}

QJsonObject downloadMapToJson(const QMap<QString, MojangDownloadInfo::Ptr>& map)
{
    QJsonObject out;
    // Each record is dereferenced by downloadInfoToJson, so the map must hold no null pointers.
    // downloadMapFromJson puts none in.
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), downloadInfoToJson(it.value()));
    return out;
}

MojangLibraryDownloadInfo::Ptr libraryDownloadsFromJson(const QJsonObject& obj)
{
    // The result is not null even for an empty object. That matters to Library: with a record
    // present it plans only what the record describes and does not fall back to its repository
    // address.
    auto downloads = std::make_shared<MojangLibraryDownloadInfo>();
    if (obj.contains("artifact"))
        downloads->artifact = downloadInfoFromJson(Json::requireIsType<QJsonObject>(obj, "artifact"));
    if (obj.contains("classifiers"))
        downloads->classifiers = downloadMapFromJson(Json::requireIsType<QJsonObject>(obj, "classifiers"));
    return downloads;
}

QJsonObject libraryDownloadsToJson(const MojangLibraryDownloadInfo::Ptr& downloads)
{
    QJsonObject out;
    if (downloads->artifact)
        out.insert("artifact", downloadInfoToJson(downloads->artifact));
    if (!downloads->classifiers.isEmpty())
        out.insert("classifiers", downloadMapToJson(downloads->classifiers));
    return out;
}
}  // namespace

namespace Bits {
void readString(const QJsonObject& root, const QString& key, QString& out)
{
    // An absent key leaves `out` as it was, so a default or an earlier value survives.
    if (root.contains(key))
        out = Json::requireIsType<QString>(root.value(key));
}

void readDownloadInfo(const MojangDownloadInfo::Ptr& out, const QJsonObject& obj)
{
    // The path alone is optional here; checksum, address and size are demanded of each record.
    readString(obj, "path", out->path);
    out->sha1 = Json::requireIsType<QString>(obj, "sha1");
    out->url = Json::requireIsType<QString>(obj, "url");
    out->size = Json::requireIsType<int>(obj, "size");
}
}  // namespace Bits

MojangDownloadInfo::Ptr downloadInfoFromJson(const QJsonObject& obj)
{
    auto info = std::make_shared<MojangDownloadInfo>();
    Bits::readDownloadInfo(info, obj);
    return info;
}

QJsonObject downloadInfoToJson(const MojangDownloadInfo::Ptr& info)
{
    QJsonObject out;
    // Null means that no path was given. An empty path that was given is still written.
    if (!info->path.isNull())
        out.insert("path", info->path);
    out.insert("sha1", info->sha1);
    out.insert("size", info->size);
    out.insert("url", info->url);
    return out;
}

void readVersionProperties(const QJsonObject& in, VersionFile* out)
{
    Bits::readString(in, "id", out->id);
    Bits::readString(in, "mainClass", out->mainClass);
    Bits::readString(in, "minecraftArguments", out->minecraftArguments);
    Bits::readString(in, "type", out->type);
    Bits::readString(in, "assets", out->assets);
    // Has to follow the reading of `assets`, which serves as the fallback: with "assets" set to
    // "1.12" and no "assetIndex", the record is derived from the id "1.12" and is not `known`.
    // With neither, the index stays as it was.
    if (in.contains("assetIndex"))
        out->assetIndex = assetIndexFromJson(Json::requireIsType<QJsonObject>(in, "assetIndex"));
    else if (!out->assets.isEmpty())
        out->assetIndex = std::make_shared<MojangAssetIndexInfo>(out->assets);
    // Unlike the strings above, both times are overwritten even when their keys are absent.
    out->releaseTime = readTime(in, "releaseTime");
    out->time = readTime(in, "time");
    if (in.contains("minimumLauncherVersion")) {
        out->minimumLauncherVersion = Json::requireIsType<int>(in.value("minimumLauncherVersion"));
        // Only a warning, and reading goes on: 18 passes silently, 19 is reported. Each arg()
        // fills the lowest marker left, so the calls follow the numbers %1, %2, %3 and not their
        // places in the sentence.
        if (out->minimumLauncherVersion > supportedLauncherVersion) {
            out->addProblem(ProblemSeverity::Warning,
                            tr("The 'minimumLauncherVersion' value of this version (%1) is higher than supported by "
                               "%3 (%2). It might not work properly!")
                                .arg(out->minimumLauncherVersion)
                                .arg(supportedLauncherVersion)
                                .arg(BuildConfig.displayName));
        }
    }
    if (in.contains("compatibleJavaMajors")) {
        // Appends without clearing, so the majors add to those that `out` already holds.
        for (const QJsonValue& major : Json::requireIsType<QJsonArray>(in.value("compatibleJavaMajors")))
            out->compatibleJavaMajors.append(Json::requireIsType<int>(major));
    }
    if (in.contains("compatibleJavaName"))
        out->compatibleJavaName = Json::requireIsType<QString>(in.value("compatibleJavaName"));
    if (in.contains("downloads"))
        out->downloads = downloadMapFromJson(Json::requireIsType<QJsonObject>(in, "downloads"));
}

void writeVersionProperties(const VersionFile* in, QJsonObject& out)
{
    Json::writeString(out, "id", in->id);
    Json::writeString(out, "mainClass", in->mainClass);
    Json::writeString(out, "minecraftArguments", in->minecraftArguments);
    Json::writeString(out, "type", in->type);
    writeTime(out, "releaseTime", in->releaseTime);
    writeTime(out, "time", in->time);
    // -1 marks a version that gives no minimum; writing it would turn the marker into a value.
    if (in->minimumLauncherVersion != -1)
        out.insert("minimumLauncherVersion", in->minimumLauncherVersion);
    Json::writeString(out, "assets", in->assets);
    // An index derived from the bare id is left out, as its size and checksum are not known. The
    // id in "assets" is enough to derive it again on the next read.
    if (in->assetIndex && in->assetIndex->known)
        out.insert("assetIndex", assetIndexToJson(in->assetIndex));
    if (!in->downloads.isEmpty())
        out.insert("downloads", downloadMapToJson(in->downloads));
    if (!in->compatibleJavaMajors.isEmpty()) {
        QJsonArray majors;
        for (int major : in->compatibleJavaMajors)
            majors.append(major);
        out.insert("compatibleJavaMajors", majors);
    }
    Json::writeString(out, "compatibleJavaName", in->compatibleJavaName);
}

Library::Ptr libraryFromJson(ProblemContainer& problems, const QJsonObject& libObj, const QString& filename)
{
    // Without a name there is nothing to report a problem against, so this ends the read. A name
    // that is there but invalid is only recorded below, and the library is still returned.
    if (!libObj.contains("name"))
        throw Json::JsonException(filename + " contains a library that doesn't have a 'name' field");
    auto library = std::make_shared<Library>();
    const QString name = libObj.value("name").toString();
    library->setName(GradleSpecifier(name));
    if (!library->name().valid())
        problems.addProblem(ProblemSeverity::Error, tr("Library %1 name is broken and cannot be processed.").arg(name));

    QString url;
    Bits::readString(libObj, "url", url);
    library->setRepositoryUrl(url);

    if (libObj.contains("extract")) {
        // Records that the key was there, which an empty exclude list could not show. The flag for
        // rules below works the same way.
        library->setHasExcludes(true);
        const QJsonObject extract = Json::requireIsType<QJsonObject>(libObj.value("extract"));
        QStringList excludes;
        for (const QJsonValue& exclude : Json::requireIsType<QJsonArray>(extract.value("exclude")))
            excludes.append(Json::requireIsType<QString>(exclude));
        library->setExtractExcludes(excludes);
    }

    if (libObj.contains("natives")) {
        QMap<QString, QString> natives;
        const QJsonObject nativesObj = Json::requireIsType<QJsonObject>(libObj.value("natives"));
        for (auto it = nativesObj.begin(); it != nativesObj.end(); ++it) {
            // A bad entry costs only itself. If none is left, the map is empty and the library
            // counts as an ordinary jar, not as a native.
            if (!it.value().isString()) {
                qWarning().noquote() << filename << "contains an invalid native (skipping)";
                continue;
            }
            natives.insert(it.key(), it.value().toString());
        }
        library->setNatives(natives);
    }

    if (libObj.contains("rules")) {
        library->setHasRules(true);
        QList<Rule> rules;
        // The order has to be kept, because Library::isActive lets the last deciding rule win.
        for (const QJsonValue& rule : Json::requireIsType<QJsonArray>(libObj.value("rules")))
            rules.append(Rule::fromJson(Json::requireIsType<QJsonObject>(rule)));
        library->setRules(rules);
    }

    if (libObj.contains("downloads"))
        library->setMojangDownloads(
            libraryDownloadsFromJson(Json::requireIsType<QJsonObject>(libObj.value("downloads"))));
    return library;
}

QJsonObject libraryToJson(const Library* library)
{
    // Covers the fields that libraryFromJson reads. Hint, file name, display name and absolute
    // address are not written here, so a caller that needs them has to add them.
    QJsonObject out;
    out.insert("name", library->name().serialize());
    Json::writeString(out, "url", library->repositoryUrl());
    // Excludes only matter when natives are unpacked.
    if (!library->natives().isEmpty()) {
        QJsonObject natives;
        const QMap<QString, QString> map = library->natives();
        for (auto it = map.begin(); it != map.end(); ++it)
            natives.insert(it.key(), it.value());
        out.insert("natives", natives);
        if (!library->extractExcludes().isEmpty())
            out.insert("extract", QJsonObject{{"exclude", Json::toJsonArray(library->extractExcludes())}});
    }
    // Tests the list and not hasRules(), so an empty "rules" array that was read is not written
    // back.
    if (!library->rules().isEmpty()) {
        QJsonArray rules;
        for (const Rule& rule : library->rules())
            rules.append(rule.toJson());
        out.insert("rules", rules);
    }
    // Written even when the record is empty, which keeps the difference between an empty record
    // and none over a round trip.
    if (library->mojangDownloads())
        out.insert("downloads", libraryDownloadsToJson(library->mojangDownloads()));
    return out;
}
}  // namespace MojangVersionFormat
