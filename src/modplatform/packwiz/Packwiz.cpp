#include "Packwiz.h"

#include <toml++/toml.h>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/StagedBatch.h"
#include "filesystem/StagedFile.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"
#include "util/Version.h"

namespace Packwiz::V1 {
namespace {
const QString s_suffix = QStringLiteral(".pw.toml");
// A metadata file is a few hundred bytes; anything this large in an index folder is not one.
constexpr qint64 s_maxFileSize = 1024 * 1024;

QString indexFileName(const QString& slug)
{
    return slug.endsWith(s_suffix) ? slug : slug + s_suffix;
}

// The name must stay one plain file name inside the index folder.
bool isPlainName(const QString& fileName)
{
    return FS::ConfinedPath::isOneName(fileName);
}

// A fresh listing: the caller's QDir may hold one from before.
QFileInfoList folderEntries(const QDir& index)
{
    return QDir(index.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Names only: a folder of a thousand records is listed without looking at each file.
QStringList folderFiles(const QDir& index)
{
    QStringList names;
    QDirIterator it(index.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
        names.append(it.nextFileInfo().fileName());
    return names;
}

QString getRealIndexName(const QDir& index, const QString& normalized, bool shouldMatch)
{
    if (QFileInfo(index.filePath(normalized)).isFile())
        return normalized;
    for (const QString& file : folderFiles(index)) {
        if (file.compare(normalized, Qt::CaseInsensitive) == 0)
            return file;
    }
    if (shouldMatch) {
        qCritical() << "Could not find a match for a valid metadata file!";
        qCritical() << "File:" << normalized;
        return {};
    }
    return normalized;
}

bool sortMCVersions(const QString& a, const QString& b)
{
    const auto order = Version(a) <=> Version(b);
    if (order != 0)
        return order < 0;
    return a < b;
}

QStringList uniqueSortedVersions(const QStringList& versions)
{
    QStringList result;
    for (const QString& version : versions) {
        if (!result.contains(version))
            result.append(version);
    }
    std::sort(result.begin(), result.end(), sortMCVersions);
    return result;
}

std::string toStd(const QString& text)
{
    return text.toStdString();
}

QString stringEntry(const toml::table& table, std::string_view key)
{
    const toml::node* node = table.get(key);
    if (!node) {
        qDebug().nospace().noquote() << "Failed to read str property '" << QString::fromUtf8(key.data(), key.size())
                                     << "' in mod metadata.";
        return {};
    }
    if (const auto* text = node->as_string())
        return QString::fromStdString(text->get());
    return {};
}

int intEntry(const toml::table& table, std::string_view key)
{
    const toml::node* node = table.get(key);
    if (!node) {
        qDebug().nospace().noquote() << "Failed to read int property '" << QString::fromUtf8(key.data(), key.size())
                                     << "' in mod metadata.";
        return 0;
    }
    constexpr auto low = std::numeric_limits<int>::min();
    constexpr auto high = std::numeric_limits<int>::max();
    if (const auto* integer = node->as_integer()) {
        const int64_t value = integer->get();
        return value >= low && value <= high ? int(value) : 0;
    }
    if (const auto* floating = node->as_floating_point()) {
        const double value = floating->get();
        return value >= low && value <= high && value == double(int64_t(value)) ? int(value) : 0;
    }
    if (const auto* boolean = node->as_boolean())
        return boolean->get() ? 1 : 0;
    return 0;
}

// The record of a file's TOML; a default one when a required table is missing.
Mod readTable(const toml::table& table, const QString& slug, const ModPlatform::PlatformRegistry& platforms)
{
    Mod mod;
    mod.slug = slug;
    mod.name = stringEntry(table, "name");
    mod.filename = stringEntry(table, "filename");
    mod.side = ModPlatform::SideUtils::fromString(stringEntry(table, "side"));

    if (const auto* type = table.get_as<std::string>("x-tavrolauncher-release-type"))
        mod.releaseType = ModPlatform::IndexedVersionType::fromString(QString::fromStdString(type->get()));
    if (const auto* loaders = table.get_as<toml::array>("x-tavrolauncher-loaders")) {
        for (const toml::node& loader : *loaders) {
            if (const auto* name = loader.as_string())
                mod.loaders |= ModPlatform::getModLoaderFromString(QString::fromStdString(name->get()));
        }
    }
    if (const auto* versions = table.get_as<toml::array>("x-tavrolauncher-mc-versions")) {
        for (const toml::node& version : *versions) {
            const auto* text = version.as_string();
            if (text && !text->get().empty())
                mod.mcVersions.append(QString::fromStdString(text->get()));
        }
        mod.mcVersions = uniqueSortedVersions(mod.mcVersions);
    }
    if (const auto* number = table.get_as<std::string>("x-tavrolauncher-version-number"))
        mod.versionNumber = QString::fromStdString(number->get());

    const auto* download = table.get_as<toml::table>("download");
    if (!download) {
        qCritical() << "No [download] section found on mod metadata!";
        return {};
    }
    mod.mode = stringEntry(*download, "mode");
    mod.url = QUrl(stringEntry(*download, "url"));
    mod.hashFormat = stringEntry(*download, "hash-format");
    mod.hash = stringEntry(*download, "hash");

    const auto* update = table.get_as<toml::table>("update");
    if (!update) {
        qCritical() << "No [update] section found on mod metadata!";
        return {};
    }
    // Of several sections the first by name counts, whatever order the platforms were registered in.
    const toml::table* section = nullptr;
    ModPlatform::PlatformRegistry::Entry platform;
    for (const auto& [name, node] : *update) {
        platform = platforms.find(QString::fromUtf8(name.data(), qsizetype(name.length())));
        section = platform ? node.as_table() : nullptr;
        if (section)
            break;
    }
    if (!section) {
        qCritical() << "No mod provider on mod metadata!";
        return {};
    }
    mod.provider = platform->provider();
    const ModPlatform::Platform::UpdateSection keys = platform->updateSection();
    const auto idEntry = [&](const char* key) {
        return keys.numericIds ? QVariant(intEntry(*section, key)) : QVariant(stringEntry(*section, key));
    };
    mod.projectId = idEntry(keys.projectKey);
    mod.fileId = idEntry(keys.fileKey);

    if (const auto* dependencies = table.get_as<toml::array>("x-tavrolauncher-dependencies")) {
        for (const toml::node& element : *dependencies) {
            const auto* entry = element.as_table();
            if (!entry)
                continue;
            ModPlatform::Dependency dependency;
            dependency.projectId = stringEntry(*entry, "addonId");
            if (entry->contains("version"))
                dependency.versionId = stringEntry(*entry, "version");
            dependency.type = ModPlatform::DependencyTypeUtils::fromString(stringEntry(*entry, "type"));
            mod.dependencies.append(dependency);
        }
    }
    return mod;
}

// Reads the file at `fileName` in the folder; `slug` is what the record carries.
Mod readFile(const QDir& index,
             const QString& fileName,
             const QString& slug,
             const ModPlatform::PlatformRegistry& platforms)
{
    const QString normalized = indexFileName(slug);
    QFile file(index.filePath(fileName));
    QString failure;
    QByteArray content;
    if (!file.open(QIODevice::ReadOnly))
        failure = file.errorString();
    else if (file.size() > s_maxFileSize)
        failure = QStringLiteral("the file is larger than %1 bytes").arg(s_maxFileSize);
    else
        content = file.readAll();
    if (failure.isEmpty()) {
        try {
            const toml::table table =
                toml::parse(std::string_view(content.constData(), size_t(content.size())), toStd(file.fileName()));
            return readTable(table, slug, platforms);
        } catch (const toml::parse_error& error) {
            failure = QString::fromUtf8(error.description().data(), qsizetype(error.description().size()));
        }
    }
    qWarning() << QString("Could not open file %1!").arg(normalized);
    qWarning() << "Reason:" << failure;
    return {};
}

// The record of a platform among those given.
QByteArray printRecord(const Mod& mod, const ModPlatform::Platform& platform)
{
    toml::table provider;
    const ModPlatform::Platform::UpdateSection keys = platform.updateSection();
    if (keys.numericIds) {
        provider.insert(keys.fileKey, mod.fileId.toInt());
        provider.insert(keys.projectKey, mod.projectId.toInt());
    } else {
        provider.insert(keys.projectKey, toStd(mod.projectId.toString()));
        provider.insert(keys.fileKey, toStd(mod.fileId.toString()));
    }

    toml::array loaders;
    for (const ModPlatform::ModLoaderType loader : ModPlatform::modLoaderTypesToList(mod.loaders))
        loaders.push_back(toStd(ModPlatform::getModLoaderAsString(loader)));
    toml::array versions;
    for (const QString& version : mod.mcVersions)
        versions.push_back(toStd(version));

    toml::array dependencies;
    for (const ModPlatform::Dependency& dependency : mod.dependencies) {
        toml::table entry{
            {"addonId", toStd(dependency.projectId.toString())},
            {"type", toStd(ModPlatform::DependencyTypeUtils::toString(dependency.type))},
        };
        if (!dependency.versionId.isEmpty())
            entry.insert("version", toStd(dependency.versionId));
        dependencies.push_back(std::move(entry));
    }

    const toml::table root{
        {"name", toStd(mod.name)},
        {"filename", toStd(mod.filename)},
        {"side", toStd(ModPlatform::SideUtils::toString(mod.side))},
        {"x-tavrolauncher-loaders", std::move(loaders)},
        {"x-tavrolauncher-mc-versions", std::move(versions)},
        {"x-tavrolauncher-release-type", toStd(mod.releaseType.toString())},
        {"x-tavrolauncher-version-number", toStd(mod.versionNumber)},
        {"x-tavrolauncher-dependencies", std::move(dependencies)},
        {"download",
         toml::table{
             {"mode", toStd(mod.mode)},
             {"url", toStd(mod.url.isEmpty() ? QString() : mod.url.toString())},
             {"hash-format", toStd(mod.hashFormat)},
             {"hash", toStd(mod.hash)},
         }},
        {"update", toml::table{{platform.id(), std::move(provider)}}},
    };
    std::ostringstream text;
    text << root << '\n';
    return QByteArray::fromStdString(text.str());
}

// Qt's variant equality, except that a text never equals a number: Modrinth ids are texts, CurseForge ids numbers.
bool sameProjectId(const QVariant& a, const QVariant& b)
{
    const bool aIsText = a.typeId() == QMetaType::QString;
    const bool bIsText = b.typeId() == QMetaType::QString;
    return aIsText == bIsText && a == b;
}

bool hasProviderIds(const Mod& mod, const ModPlatform::PlatformRegistry& platforms)
{
    const auto platform = platforms.find(mod.provider);
    // Without its platform's section the record could not say where it came from.
    if (!platform)
        return false;
    if (platform->updateSection().numericIds)
        return mod.projectId.toInt() != 0 && mod.fileId.toInt() != 0;
    return !mod.projectId.toString().isEmpty() && !mod.fileId.toString().isEmpty();
}

// What the look-up by project id has read of each index folder, so that a run of writes, each preceded by a
// look-up, reads every file once instead of every file each time. A file is read again when its size or times
// changed, and the operations here forget the files they write or remove.
class FolderTables final
{
public:
    struct Stamp
    {
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        bool operator==(const Stamp&) const = default;
    };

    static FolderTables& instance()
    {
        static FolderTables tables;
        return tables;
    }

    Mod find(const QDir& index, const QVariant& projectId, const ModPlatform::PlatformRegistry& platforms)
    {
        MainThreadCheck::warnIfMain("listing resource metadata");
        const QString folder = index.absolutePath();
        const QFileInfoList files = folderEntries(index);

        QHash<QString, Entry> known;
        {
            QMutexLocker lock(&m_mutex);
            known = m_folders.value(folder);
        }
        QHash<QString, Entry> current;
        current.reserve(files.size());
        for (const QFileInfo& info : files) {
            const QString name = info.fileName();
            if (!name.endsWith(s_suffix))
                continue;
            const Stamp stamp{info.size(), info.lastModified(), info.metadataChangeTime()};
            auto previous = known.constFind(name);
            if (previous != known.constEnd() && previous->stamp == stamp)
                current.insert(name, *previous);
            else
                current.insert(name, Entry{stamp, readFile(index, name, name, platforms)});
        }

        Mod found;
        for (const QFileInfo& info : files) {
            auto entry = current.constFind(info.fileName());
            if (entry != current.constEnd() && entry->mod.isValid() && sameProjectId(entry->mod.projectId, projectId)) {
                found = entry->mod;
                break;
            }
        }

        QMutexLocker lock(&m_mutex);
        if (!m_folders.contains(folder) && m_folders.size() >= s_maxFolders)
            m_folders.clear();
        m_folders.insert(folder, std::move(current));
        return found;
    }

    void forget(const QDir& index, const QString& fileName)
    {
        QMutexLocker lock(&m_mutex);
        auto folder = m_folders.find(index.absolutePath());
        if (folder != m_folders.end())
            folder->remove(fileName);
    }

private:
    struct Entry
    {
        Stamp stamp;
        Mod mod;
    };
    static constexpr int s_maxFolders = 64;

    QMutex m_mutex;
    QHash<QString, QHash<QString, Entry>> m_folders;
};
// The names in an index folder, listed once for a run of writes, so a write finds a file of its slug under other
// letter case without listing the folder again.
class PackwizFolderNames final
{
public:
    explicit PackwizFolderNames(const QDir& index)
    {
        for (const QString& name : folderFiles(index))
            add(name);
    }

    // The name of the file that stands for `normalized`: itself when it is there, else the first in another letter
    // case, else `normalized`.
    QString realName(const QString& normalized) const
    {
        if (m_names.contains(normalized))
            return normalized;
        const auto folded = m_byFolded.constFind(normalized.toCaseFolded());
        return folded == m_byFolded.cend() || folded->isEmpty() ? normalized : folded->first();
    }
    void add(const QString& name)
    {
        if (m_names.contains(name))
            return;
        m_names.insert(name);
        m_byFolded[name.toCaseFolded()].append(name);
    }
    void remove(const QString& name)
    {
        if (m_names.remove(name))
            m_byFolded[name.toCaseFolded()].removeOne(name);
    }

private:
    QSet<QString> m_names;
    QHash<QString, QStringList> m_byFolded;
};

// The parts a run of writes is made in side by side, each of at least so many files: fewer stay on one thread.
constexpr qsizetype s_writeParts = 4;
constexpr qsizetype s_filesPerWritePart = 16;

// The file name of a record that may be written; nothing (logged) when it is refused.
std::optional<QString> packwizWritableName(const Mod& mod, const ModPlatform::PlatformRegistry& platforms)
{
    if (!mod.isValid()) {
        qCritical() << "Tried to update metadata of an invalid mod!";
        return std::nullopt;
    }
    const QString normalized = indexFileName(mod.slug);
    if (!isPlainName(normalized)) {
        qCritical() << "Refused to write metadata under the name" << normalized;
        return std::nullopt;
    }
    if (!hasProviderIds(mod, platforms)) {
        qCritical().noquote() << QString("Did not write file %1 because missing information!").arg(normalized);
        return std::nullopt;
    }
    return normalized;
}

// Writes the records in [first, last), no two of one name in any letter case: every file whole and unnamed, then one
// sync of them all, then their names, so a file never has its name before its data is on disk. True when a file took
// its name. The files are made and named side by side on the work pool: each creation and write waits on the disk
// alone.
bool writePackwizBatch(const QDir& index,
                       const QList<Mod>& mods,
                       qsizetype first,
                       qsizetype last,
                       PackwizFolderNames& names,
                       QList<bool>& results,
                       const ModPlatform::PlatformRegistry& platforms)
{
    struct Written
    {
        qsizetype position;
        QString name;
        std::unique_ptr<StagedFile> file;
        bool published = false;
    };
    std::vector<Written> written;
    for (qsizetype i = first; i < last; ++i) {
        if (std::optional<QString> normalized = packwizWritableName(mods.at(i), platforms))
            written.push_back({i, std::move(*normalized), nullptr});
    }
    if (written.empty())
        return false;
    // A folder that cannot be made is told by each file's open.
    FS::ensureFilePathExists(index.filePath(written.front().name));

    forEachInPartsOnWorkPool(qsizetype(written.size()), s_writeParts, s_filesPerWritePart, [&](qsizetype at) {
        Written& entry = written[std::size_t(at)];
        const Mod& mod = mods.at(entry.position);
        auto file = std::make_unique<StagedFile>(index.filePath(entry.name), StagedFile::Sync::BeforeRename);
        if (!file->open(QIODevice::WriteOnly)) {
            qCritical() << "Could not open file" << entry.name << "error:" << file->errorString();
            return;
        }
        file->write(printRecord(mod, *platforms.find(mod.provider)));
        if (!file->finishWriting()) {
            qCritical() << "Could not write file" << entry.name << "error:" << file->errorString();
            return;
        }
        entry.file = std::move(file);
    });
    std::erase_if(written, [](const Written& entry) { return !entry.file; });
    if (written.empty())
        return false;

    std::vector<StagedFile*> files;
    for (const Written& entry : written)
        files.push_back(entry.file.get());
    const std::vector<bool> onDisk = StagedBatch::putOnDisk(files, runInPartsOnWorkPool);
    // The letter case of what each name replaces is looked up before any of them is taken.
    QStringList previous;
    for (const Written& entry : written) {
        previous.append(names.realName(entry.name));
        FolderTables::instance().forget(index, entry.name);
    }
    const qsizetype named = qsizetype(written.size());
    forEachInPartsOnWorkPool(named, s_writeParts, s_filesPerWritePart, [&](qsizetype at) {
        Written& entry = written[std::size_t(at)];
        entry.published = onDisk[std::size_t(at)] && entry.file->publishSynced();
    });
    for (qsizetype i = 0; i < named; ++i) {
        Written& entry = written[std::size_t(i)];
        if (!entry.published) {
            qCritical() << "Could not write file" << entry.name << "error:" << entry.file->errorString();
            continue;
        }
        names.add(entry.name);
        results[entry.position] = true;

        // A file under other letter case goes only now, so a failed write keeps it. Where names ignore letter case
        // the new file replaced it in place and only its name is left to fix.
        const QString& before = previous.at(i);
        if (before != entry.name) {
            FolderTables::instance().forget(index, before);
            const QStringList present = folderFiles(index);
            if (present.contains(entry.name) && present.contains(before))
                QFile::remove(index.filePath(before));
            else if (present.contains(before))
                QFile::rename(index.filePath(before), index.filePath(entry.name));
            names.remove(before);
        }
    }
    return std::find(results.cbegin() + first, results.cbegin() + last, true) != results.cbegin() + last;
}
}  // namespace

Mod createModFormat([[maybe_unused]] const QDir& index,
                    const ModPlatform::IndexedPack& project,
                    const ModPlatform::IndexedVersion& version,
                    const ModPlatform::PlatformRegistry& platforms)
{
    Mod mod;
    mod.slug = project.slug;
    mod.name = project.name;
    mod.filename = version.fileName;
    const auto platform = platforms.find(project.provider);
    mod.mode = platform ? platform->downloadMode() : QStringLiteral("url");
    if (mod.mode == "url")
        mod.url = QUrl(version.downloadUrl);
    mod.hashFormat = version.hashAlgorithm;
    mod.hash = version.hash;
    mod.provider = project.provider;
    mod.projectId = project.projectId;
    mod.fileId = version.fileId;
    mod.side = version.side == ModPlatform::Side::NoSide ? project.side : version.side;
    mod.loaders = version.loaders;
    mod.releaseType = version.releaseType;
    mod.mcVersions = uniqueSortedVersions(version.gameVersions);
    mod.versionNumber = version.versionNumber.isEmpty() ? version.displayName : version.versionNumber;
    mod.dependencies = version.dependencies;
    return mod;
}

bool updateModIndex(const QDir& index, const Mod& mod, const ModPlatform::PlatformRegistry& platforms)
{
    return updateModIndexes(index, {mod}, platforms).value(0, false);
}

QList<bool> updateModIndexes(const QDir& index, const QList<Mod>& mods, const ModPlatform::PlatformRegistry& platforms)
{
    MainThreadCheck::warnIfMain("writing resource metadata");
    QList<bool> results(mods.size(), false);
    PackwizFolderNames names(index);
    bool named = false;
    // Each batch bounds the files held open before their sync. A name met again in any letter case starts the next
    // one: its file and its letter case wait for the earlier record's, as in a run of single writes.
    const qsizetype batch = StagedBatch::largestBatch();
    for (qsizetype first = 0; first < mods.size();) {
        QSet<QString> folded;
        qsizetype last = first;
        for (; last < mods.size() && last - first < batch; ++last) {
            const QString name = indexFileName(mods.at(last).slug).toCaseFolded();
            if (folded.contains(name))
                break;
            folded.insert(name);
        }
        named |= writePackwizBatch(index, mods, first, last, names, results, platforms);
        first = last;
    }
    // The new names go on disk once for the whole run.
    if (named && !FS::syncFolder(index.path()))
        qWarning() << "Could not put the names of the metadata files on disk in" << index.path();
    return results;
}

Mod getIndexForMod(const QDir& index, QString slug, const ModPlatform::PlatformRegistry& platforms)
{
    const QString normalized = indexFileName(slug);
    if (!isPlainName(normalized)) {
        qCritical() << "Refused to read metadata under the name" << normalized;
        return {};
    }
    const QString real = getRealIndexName(index, normalized, true);
    if (real.isEmpty())
        return {};
    return readFile(index, real, slug, platforms);
}

Mod getIndexForMod(const QDir& index, const QVariant& projectId, const ModPlatform::PlatformRegistry& platforms)
{
    if (projectId.isNull())
        return {};
    return FolderTables::instance().find(index, projectId, platforms);
}

bool deleteModIndex(const QDir& index, const QString& slug)
{
    const QString normalized = indexFileName(slug);
    if (!isPlainName(normalized)) {
        qCritical() << "Refused to delete metadata under the name" << normalized;
        return false;
    }
    const QString real = getRealIndexName(index, normalized, false);
    const QString path = index.filePath(real);
    if (!QFileInfo(path).isFile()) {
        qWarning().noquote() << QString("Tried to delete non-existent mod metadata for %1!").arg(slug);
        return true;
    }
    FolderTables::instance().forget(index, real);
    if (!QFile::remove(path)) {
        qWarning().noquote() << QString("Failed to remove metadata for mod %1!").arg(slug);
        return false;
    }
    return true;
}

KeptRecord keepRecord(const QDir& index, const Mod& current)
{
    if (!current.isValid())
        return {};
    const QString normalized = indexFileName(current.slug);
    if (!isPlainName(normalized))
        return {};
    const QString real = getRealIndexName(index, normalized, false);
    try {
        return {real, FS::readAtMost(index.filePath(real), s_maxFileSize)};
    } catch (const FS::FileSystemException& e) {
        qWarning().noquote() << "Could not keep the metadata file" << real << ":" << e.cause();
        return {};
    }
}

bool restoreRecord(const QDir& index, const KeptRecord& kept, const QString& slug)
{
    bool restored = true;
    if (!slug.isEmpty()) {
        const QString normalized = indexFileName(slug);
        const QString real = isPlainName(normalized) ? getRealIndexName(index, normalized, false) : QString();
        if (!real.isEmpty() && real != kept.fileName && QFileInfo(index.filePath(real)).isFile()) {
            FolderTables::instance().forget(index, real);
            restored = QFile::remove(index.filePath(real));
        }
    }
    if (kept.fileName.isEmpty())
        return restored;
    FolderTables::instance().forget(index, kept.fileName);
    try {
        FS::write(index.filePath(kept.fileName), kept.bytes);
    } catch (const FS::FileSystemException& e) {
        qWarning().noquote() << "Could not put the metadata file" << kept.fileName << "back:" << e.cause();
        return false;
    }
    return restored;
}

}  // namespace Packwiz::V1
