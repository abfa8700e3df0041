#include "AssetsUtils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "archive/Hashing.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "gamefiles/IndexLayoutMemo.h"
#include "gamefiles/PlainAssetIndex.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"

namespace {
struct AssetFolders
{
    explicit AssetFolders(const QString& assetsId)
        : indexPath(FS::PathCombine(indexes, assetsId + ".json")), virtualRoot(FS::PathCombine(virtualDir, assetsId))
    {}

    const QString assets = "assets/";
    const QString indexes = FS::PathCombine(assets, "indexes");
    const QString objects = FS::PathCombine(assets, "objects");
    const QString virtualDir = FS::PathCombine(assets, "virtual");
    QString indexPath;
    QString virtualRoot;
};

bool isObjectHash(const QString& hash)
{
    return hash.size() == 40 && StringUtils::isHexDigits(hash);
}

// A game's index is under a megabyte; a file far larger is no index the launcher fetched.
constexpr qint64 g_maxIndexBytes = 32 * 1024 * 1024;

// The index file's bytes, or nothing with a critical line when it cannot be read.
std::optional<QByteArray> readIndexBytes(const QString& path)
{
    try {
        return FS::readAtMost(path, g_maxIndexBytes);
    } catch (const FS::FileSystemException& e) {
        qCritical().noquote() << "Failed to read assets index file" << path << "-" << e.cause();
        return std::nullopt;
    }
}

// The index's root object, or nothing with a critical line when the bytes are no JSON object.
std::optional<QJsonObject> parseIndexRoot(const QByteArray& data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCritical() << "Failed to parse assets index file:" << parseError.errorString() << "at offset"
                    << parseError.offset;
        return std::nullopt;
    }
    if (!document.isObject()) {
        qCritical() << "Invalid assets index JSON: root should be an object.";
        return std::nullopt;
    }
    return document.object();
}

// An index as read: its plain form where the text has it, else the root of the general parse.
struct ParsedIndex
{
    // The plain form's entries lie in it.
    QByteArray text;
    std::optional<PlainAssetIndex::Index> plain;
    QJsonObject root;
};

std::optional<ParsedIndex> parseIndex(const QByteArray& data)
{
    ParsedIndex parsed{data, std::nullopt, {}};
    parsed.plain = PlainAssetIndex::read(parsed.text);
    if (parsed.plain)
        return parsed;
    std::optional<QJsonObject> root = parseIndexRoot(data);
    if (!root)
        return std::nullopt;
    parsed.root = std::move(*root);
    return parsed;
}

std::optional<ParsedIndex> readIndex(const QString& path)
{
    const std::optional<QByteArray> data = readIndexBytes(path);
    return data ? parseIndex(*data) : std::nullopt;
}

void readLayout(const ParsedIndex& parsed, AssetsIndex& index)
{
    if (parsed.plain) {
        index.isVirtual = parsed.plain->isVirtual.value_or(index.isVirtual);
        index.mapToResources = parsed.plain->mapToResources.value_or(index.mapToResources);
        return;
    }
    if (parsed.root.contains("virtual"))
        index.isVirtual = parsed.root.value("virtual").toBool();
    if (parsed.root.contains("map_to_resources"))
        index.mapToResources = parsed.root.value("map_to_resources").toBool();
}

// A missing index means no layout can be chosen; so does one whose id would leave the assets folders.
bool readLayoutFor(const QString& assetsId, const AssetFolders& folders, const char* consequence, AssetsIndex& index)
{
    MainThreadCheck::warnIfMain("reading the layout of an asset index");
    if (!AssetsUtils::isValidIndexId(assetsId)) {
        qCritical() << "Asset index id" << assetsId << "is not a file name;" << consequence;
        return false;
    }
    const std::optional<Platform::FileFacts> facts = Platform::fileFacts(folders.indexPath);
    if (!facts) {
        qCritical() << "No assets index file" << folders.indexPath << ";" << consequence;
        return false;
    }
    index.id = assetsId;
    if (const std::optional<IndexLayoutMemo::Layout> known = IndexLayoutMemo::recall(folders.indexPath, *facts)) {
        index.isVirtual = known->isVirtual;
        index.mapToResources = known->mapToResources;
        return true;
    }
    const std::optional<ParsedIndex> parsed = readIndex(folders.indexPath);
    if (!parsed) {
        qCritical() << "Failed to load asset index file" << folders.indexPath << ";" << consequence;
        return false;
    }
    readLayout(*parsed, index);
    IndexLayoutMemo::remember(folders.indexPath, *facts, {index.isVirtual, index.mapToResources});
    return true;
}

// Which of an index's objects to keep; asked from several threads at once.
using ObjectFilter = std::function<bool(const AssetObject&)>;

// A game's index holds thousands of entries, each a few allocations and, with a filter, a file to look at: they
// are read in parts side by side. Looks at files scale poorly across threads, so more parts than threads still
// even out the threads' share.
constexpr qsizetype g_entriesPerPart = 100;
constexpr qsizetype g_maxParts = 32;

struct ObjectsPart
{
    struct Skipped
    {
        QString key;
        QString hash;
        // Else the path is unsafe.
        bool badHash = false;
    };
    QList<std::pair<QString, AssetObject>> kept;
    QList<Skipped> skipped;
};

// An entry that names its object by anything but its hash, or an asset path that is not plainly relative, is
// left out: one bad entry costs only that asset, not the whole index.
void takeEntry(const QString& key, const AssetObject& object, const ObjectFilter& keep, ObjectsPart& part)
{
    if (!isObjectHash(object.hash)) {
        part.skipped.append({key, object.hash, true});
        return;
    }
    if (FS::ConfinedPath::checkRelative(key) != FS::ConfinedPath::Refusal::None) {
        part.skipped.append({key, object.hash, false});
        return;
    }
    if (!keep || keep(object))
        part.kept.append({key, object});
}

AssetObject objectOfEntry(const QJsonValue& entry)
{
    AssetObject object;
    const QJsonObject fields = entry.toObject();
    for (auto field = fields.constBegin(); field != fields.constEnd(); ++field) {
        const QJsonValue value = field.value();
        if (field.key() == u"hash")
            object.hash = value.isString() ? value.toString() : value.toVariant().toString();
        else if (field.key() == u"size")
            object.size = value.toVariant().toLongLong();
    }
    return object;
}

// Takes the entries [from, to) of the plain form into one part.
void readPlainPart(const QList<PlainAssetIndex::Entry>& entries,
                   qsizetype from,
                   qsizetype to,
                   const ObjectFilter& keep,
                   ObjectsPart& part)
{
    for (qsizetype i = from; i < to; ++i) {
        const PlainAssetIndex::Entry& entry = entries.at(i);
        takeEntry(QString::fromLatin1(entry.name), AssetObject{QString::fromLatin1(entry.hash), entry.size}, keep,
                  part);
    }
}

// Takes the entries [from, to) of the general parse into one part.
void readJsonPart(const QJsonObject& objects, qsizetype from, qsizetype to, const ObjectFilter& keep, ObjectsPart& part)
{
    // Read in place: a copy of thousands of entries as variant maps costs more than the parse itself.
    for (auto it = objects.constBegin() + from, end = objects.constBegin() + to; it != end; ++it)
        takeEntry(it.key(), objectOfEntry(it.value()), keep, part);
}

void readObjects(const ParsedIndex& parsed, const QString& path, AssetsIndex& index, const ObjectFilter& keep = {})
{
    const QJsonObject objects = parsed.plain ? QJsonObject() : parsed.root.value("objects").toObject();
    const qsizetype count = parsed.plain ? parsed.plain->entries.size() : objects.size();
    const qsizetype partCount = std::clamp(count / g_entriesPerPart, qsizetype(1), g_maxParts);
    std::vector<ObjectsPart> parts{size_t(partCount)};
    runInPartsOnWorkPool(partCount, [&](qsizetype part) {
        const qsizetype from = part * count / partCount;
        const qsizetype to = (part + 1) * count / partCount;
        if (parsed.plain) {
            readPlainPart(parsed.plain->entries, from, to, keep, parts[size_t(part)]);
            return;
        }
        // Each thread reads through a handle of its own to the shared, unchanging parse.
        const QJsonObject own = objects;
        readJsonPart(own, from, to, keep, parts[size_t(part)]);
    });
    for (const ObjectsPart& part : parts) {
        for (const ObjectsPart::Skipped& skipped : part.skipped) {
            if (skipped.badHash)
                qWarning() << "Assets index" << path << "names the object" << skipped.key << "by the hash"
                           << skipped.hash << "(skipping)";
            else
                qWarning() << "Assets index" << path << "names the unsafe asset path" << skipped.key << "(skipping)";
        }
        // The entries come in key order, so each lands at the end of the map.
        for (const auto& [key, object] : part.kept)
            index.objects.insert(index.objects.cend(), key, object);
    }
}

// Fills `index` from the parse of the file at `path`, whose facts were taken before it was read.
bool takeIndex(const QString& indexId,
               const QString& path,
               const std::optional<Platform::FileFacts>& facts,
               const ParsedIndex& parsed,
               AssetsIndex& index,
               const ObjectFilter& keep)
{
    index.id = indexId;
    if (!AssetsUtils::isValidIndexId(indexId)) {
        qCritical() << "Asset index id" << indexId << "is not a file name";
        return false;
    }
    readLayout(parsed, index);
    if (facts)
        IndexLayoutMemo::remember(path, *facts, {index.isVirtual, index.mapToResources});
    readObjects(parsed, path, index, keep);
    return true;
}
}  // namespace

namespace AssetsUtils {
bool isValidIndexId(const QString& indexId)
{
    return FS::ConfinedPath::isOneName(indexId);
}

bool loadAssetsIndexJson(const QString& indexId, const QString& path, AssetsIndex& index)
{
    const std::optional<Platform::FileFacts> facts = Platform::fileFacts(path);
    const std::optional<ParsedIndex> parsed = readIndex(path);
    return parsed && takeIndex(indexId, path, facts, *parsed, index, {});
}

bool loadMissingObjects(const QString& indexId, const QString& path, AssetsIndex& missing, QString& sha1)
{
    sha1.clear();
    const std::optional<Platform::FileFacts> facts = Platform::fileFacts(path);
    const std::optional<QByteArray> data = readIndexBytes(path);
    if (!data)
        return false;
    // The digest names the very bytes parsed, and is taken on the pool beside the parse.
    const AwaitedPoolResult<QString> digest(Platform::workPool(),
                                            [bytes = *data] { return Hashing::hash(bytes, Hashing::Sha1); });
    const std::optional<ParsedIndex> parsed = parseIndex(*data);
    sha1 = digest.get();
    const Platform::FolderFacts objects(AssetFolders(indexId).objects);
    return parsed && takeIndex(indexId, path, facts, *parsed, missing,
                               [&objects](const AssetObject& object) { return !object.isPresentIn(objects); });
}

QDir getAssetsDir(const QString& assetsId, const QString& resourcesFolder)
{
    const AssetFolders folders(assetsId);
    AssetsIndex index;
    if (!readLayoutFor(assetsId, folders, "can't determine assets path!", index))
        return virtualAssetsDir(assetsId);
    if (!index.isVirtual && index.mapToResources)
        return QDir(resourcesFolder);
    return QDir(folders.virtualRoot);
}

QDir virtualAssetsDir(const QString& assetsId)
{
    const AssetFolders folders(assetsId);
    return isValidIndexId(assetsId) ? QDir(folders.virtualRoot) : QDir(folders.virtualDir);
}

Reconstruction reconstructAssets(const QString& assetsId, const QString& resourcesFolder, const std::atomic<bool>* stop)
{
    MainThreadCheck::warnIfMain("laying out legacy assets");
    const AssetFolders folders(assetsId);
    Reconstruction result;
    AssetsIndex index;
    if (!readLayoutFor(assetsId, folders, "can't reconstruct assets!", index))
        return result;
    // Current games read the objects where they are; only the legacy layouts need the entries.
    if (!index.isVirtual && !index.mapToResources) {
        result.indexRead = true;
        return result;
    }
    if (!AssetsUtils::loadAssetsIndexJson(assetsId, folders.indexPath, index)) {
        qCritical() << "Failed to load asset index file" << folders.indexPath << "; can't reconstruct assets!";
        return result;
    }
    result.indexRead = true;
    const QString target =
        QDir::cleanPath(QDir::current().absoluteFilePath(index.isVirtual ? folders.virtualRoot : resourcesFolder));

    // A link inside the target folder must not carry a copy elsewhere.
    FS::ConfinedWalk walk(target);
    for (auto it = index.objects.cbegin(); it != index.objects.cend(); ++it) {
        if (stop && stop->load()) {
            result.stopped = true;
            break;
        }
        const QString source = FS::PathCombine(folders.objects, it->getRelPath());
        if (!QFileInfo::exists(source))
            continue;
        const QString targetFile = walk.path(it.key());
        if (targetFile.isEmpty()) {
            qWarning() << "Not copying the asset" << it.key() << "outside" << target << ":"
                       << FS::ConfinedPath(target, it.key(), FS::ConfinedPath::ResolveLinks).reason();
            continue;
        }
        if (QFileInfo::exists(targetFile))
            continue;
        if (QDir().mkpath(QFileInfo(targetFile).path()) && QFile::copy(source, targetFile))
            ++result.copied;
        else
            ++result.failed;
    }
    qDebug().noquote() << "Laid out the assets of" << assetsId << "in" << target << ":" << result.copied << "copied,"
                       << result.failed << "failed" << (result.stopped ? "(stopped)" : "");
    return result;
}
}  // namespace AssetsUtils
