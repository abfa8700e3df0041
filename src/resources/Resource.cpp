/*
 * Turns one directory entry into a record of facts and changes that entry on disk. Reading and
 * renaming both end in describeFile, which derives type, name, size text and enabled state from
 * the file name and attributes, so both give the same record. Disk work sits in parseFile,
 * renameFile and removeFiles, which warn on the main thread; the take functions change only
 * memory, so a caller can run the two halves on different threads. Attached metadata, when
 * present, overrides the name from the file and supplies homepage and provider.
 */
#include "Resource.h"

#include <QCoreApplication>
#include <QFile>

#include "filesystem/FileOperations.h"
#include "gamefiles/GameFilesOwner.h"
#include "instances/BaseInstance.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"
#include "versionmodel/PackProfile.h"

namespace {

QString removeThePrefix(const QString& name)
{
    // At least one space must follow the article: "The Aether" sorts as "aether" would, while
    // "Theory" stays whole.
    static const QRegularExpression prefix("^(?:the|teh) +", QRegularExpression::CaseInsensitiveOption);
    QString result = name;
    result.remove(prefix);
    return result.trimmed();
}
}  // namespace

QDebug operator<<(QDebug debug, ResourceType type)
{
    // Indexed by the enum's value, so the order must follow ResourceType; a value outside the
    // table prints as UNKNOWN.
    static const char* const names[] = {"UNKNOWN", "ZIPFILE", "SINGLEFILE", "FOLDER", "LITEMOD"};
    const auto index = qsizetype(type);
    QDebugStateSaver saver(debug);
    debug.noquote() << (index >= 0 && index < qsizetype(std::size(names)) ? names[index] : "UNKNOWN");
    return debug;
}

QDebug operator<<(QDebug debug, ResourceStatus status)
{
    static const char* const names[] = {"INSTALLED", "NOT_INSTALLED", "NO_METADATA", "UNKNOWN"};
    const auto index = qsizetype(status);
    QDebugStateSaver saver(debug);
    debug.noquote() << (index >= 0 && index < qsizetype(std::size(names)) ? names[index] : "UNKNOWN");
    return debug;
}

Resource::Resource(QObject* parent) : QObject(parent) {}

Resource::Resource(const QFileInfo& file)
{
    setFile(file);
}

void Resource::setFile(const QFileInfo& file)
{
    m_fileInfo = file;
    parseFile();
}

void Resource::parseFile()
{
    MainThreadCheck::warnIfMain("reading a resource's file facts");
    // Hidden entries are not counted, since the filter does not ask for them.
    const qsizetype entries =
        m_fileInfo.isDir() ? QDir(m_fileInfo.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() : 0;
    // A negative count is clamped to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const quint64 links = m_fileInfo.exists() ? quint64(qMax(0, FS::hardLinkCount(m_fileInfo.absoluteFilePath()))) : 0;
    describeFile(entries, links, m_fileInfo.canonicalFilePath());
}

void Resource::describeFile(qsizetype folderEntries, quint64 hardLinks, const QString& canonicalPath)
{
    QString fileName = m_fileInfo.fileName();
    // The id keeps ".disabled", so enabling or disabling a file changes its id.
    m_internalId = fileName;
    m_type = ResourceType::UNKNOWN;

    if (m_fileInfo.isDir()) {
        m_sizeText = QString("%1 %2").arg(folderEntries).arg(folderEntries == 1 ? tr("item") : tr("items"));
        // For a folder this is a number of entries, not bytes, which is why compare keeps folders
        // apart from files when sorting by size.
        m_sizeValue = folderEntries;
    } else {
        m_sizeText = StringUtils::humanReadableFileSize(double(m_fileInfo.size()), true, 1);
        m_sizeValue = m_fileInfo.size();
    }
    m_hardLinks = hardLinks;
    m_symLink = m_fileInfo.isSymLink();
    m_canonicalPath = canonicalPath;

    if (m_fileInfo.isDir()) {
        m_type = ResourceType::FOLDER;
        m_name = fileName;
    } else if (m_fileInfo.isFile()) {
        // This suffix has to go first, because the type is read from what then ends the name:
        // "foo.jar.disabled" becomes "foo.jar", a ZIPFILE, and then the name "foo". The flag is
        // only ever cleared here, never set back to true.
        if (fileName.endsWith(disabledSuffix)) {
            fileName.chop(disabledSuffix.size());
            m_enabled = false;
        }
        if (fileName.endsWith(".zip") || fileName.endsWith(".jar")) {
            m_type = ResourceType::ZIPFILE;
            fileName.chop(4);
        } else if (fileName.endsWith(".nilmod")) {
            m_type = ResourceType::ZIPFILE;
            fileName.chop(7);
        } else if (fileName.endsWith(".litemod")) {
            m_type = ResourceType::LITEMOD;
            fileName.chop(8);
        } else {
            m_type = ResourceType::SINGLEFILE;
        }
        m_name = fileName;
    }
    m_changedDateTime = m_fileInfo.lastModified();
}

QString Resource::name() const
{
    return m_metadata ? m_metadata->name : m_name;
}

QString Resource::homepage() const
{
    return m_metadata && m_metadataPlatform ? m_metadataPlatform->projectUrl(m_metadata->projectId) : QString();
}

QString Resource::provider() const
{
    if (m_metadata)
        return m_metadataPlatform ? m_metadataPlatform->readableName() : QString();
    return tr("Unknown");
}

void Resource::setMetadata(std::shared_ptr<Packwiz::V1::Mod>&& metadata, PlatformPtr platform)
{
    // Only NO_METADATA changes here; any other status is kept.
    if (m_status == ResourceStatus::NO_METADATA)
        m_status = ResourceStatus::INSTALLED;
    m_metadata = std::move(metadata);
    // Tested after the move, so a null record also drops the platform and none is held without
    // metadata.
    m_metadataPlatform = m_metadata ? std::move(platform) : nullptr;
}

QStringList Resource::issues() const
{
    QStringList translated;
    // The stored text is the translation key, looked up at each call, so the result follows the
    // current language.
    for (const QString& issue : m_issues)
        translated.append(tr(issue.toUtf8().constData()));
    return translated;
}

void Resource::updateIssues(const BaseInstance* instance)
{
    // Cleared before the early return, so a resource without metadata or a game instance ends with
    // no issues rather than old ones.
    m_issues.clear();
    const auto* game = dynamic_cast<const GameFilesOwner*>(instance);
    if (!game || !game->getPackProfile() || !m_metadata)
        return;
    const QString gameVersion = game->getPackProfile()->getComponentVersion("net.minecraft");
    // An empty version list says nothing about compatibility and raises no issue.
    if (!m_metadata->mcVersions.isEmpty() && !m_metadata->mcVersions.contains(gameVersion))
        m_issues.append(QT_TR_NOOP("Not marked as compatible with the instance's game version."));
}

int Resource::compare(const Resource& other, SortType key) const
{
    switch (key) {
        case SortType::NAME:
            return QString::compare(removeThePrefix(name()), removeThePrefix(other.name()), Qt::CaseInsensitive);
        case SortType::DATE:
            return threeWay(dateTimeChanged(), other.dateTimeChanged());
        case SortType::PROVIDER:
            return QString::compare(provider(), other.provider(), Qt::CaseInsensitive);
        case SortType::SIZE:
            // Folders sort before files whatever their numbers; two different kinds of file still
            // compare by bytes.
            if (type() != other.type()) {
                if (m_type == ResourceType::FOLDER)
                    return -1;
                if (other.type() == ResourceType::FOLDER)
                    return 1;
            }
            return threeWay(sizeInfo(), other.sizeInfo());
        // Keys without a case of their own, VERSION among them, order by enabled state, disabled
        // entries first.
        default:
            return threeWay(enabled(), other.enabled());
    }
}

bool Resource::applyFilter(const QRegularExpression& filter) const
{
    return filter.match(name()).hasMatch();
}

bool Resource::enable(EnableAction action)
{
    if (!canBeToggled())
        return false;
    const bool enable = action == EnableAction::ENABLE || (action == EnableAction::TOGGLE && !m_enabled);
    // Asking for the state it already has returns false without touching the disk.
    if (enable == m_enabled)
        return false;
    const Renamed renamed = renameFile(m_fileInfo.absoluteFilePath(), enable);
    if (!renamed.renamed)
        return false;
    takeRename(renamed, enable);
    return true;
}

Resource::Renamed Resource::renameFile(const QString& path, bool enable)
{
    MainThreadCheck::warnIfMain("renaming a resource");
    QString target;
    if (enable) {
        if (!path.endsWith(disabledSuffix))
            return {};
        target = path.chopped(disabledSuffix.size());
    } else {
        // A disabled copy already holds the plain ".disabled" name: take a free one that still reads as disabled.
        target = path + disabledSuffix;
        // With "a.jar.disabled" taken, the tries are "a.jar.duplicate.disabled", then
        // "a.jar.duplicate2.disabled", and so on until a name is free.
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = path + (n == 1 ? QString(".duplicate") : QString(".duplicate%1").arg(n)) + disabledSuffix;
    }
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(path, target))
        return {};
    Renamed renamed{true, QFileInfo(target), 0, {}};
    // Loads the attributes now, so that takeRename can use them later without disk access.
    renamed.file.stat();
    renamed.hardLinks = renamed.file.exists() ? quint64(qMax(0, FS::hardLinkCount(target))) : 0;
    renamed.canonicalPath = renamed.file.canonicalFilePath();
    return renamed;
}

void Resource::takeRename(const Renamed& renamed, bool enabled)
{
    m_fileInfo = renamed.file;
    // Zero entries will do because folders cannot be toggled. The flag is set afterwards, since
    // describeFile cannot turn it back on.
    describeFile(0, renamed.hardLinks, renamed.canonicalPath);
    m_enabled = enabled;
}

bool Resource::destroy(const QDir& indexFolder, bool keepMetadata, bool attemptTrash)
{
    // The record is forgotten before the files are removed, so it stays forgotten even when the
    // removal fails.
    return removeFiles(indexFolder, takeForRemoval(keepMetadata, attemptTrash));
}

void Resource::destroyMetadata(const QDir& indexFolder)
{
    removeFiles(indexFolder, takeMetadataForRemoval());
}

Resource::Removal Resource::takeForRemoval(bool keepMetadata, bool attemptTrash)
{
    // From here on the base valid() is false and enable refuses the entry.
    m_type = ResourceType::UNKNOWN;
    Removal removal;
    if (!keepMetadata) {
        qDebug().noquote() << QString("Destroying metadata for '%1' on purpose").arg(name());
        // This assignment replaces the whole struct, so the path and trash flag must be filled in
        // after it. The log line comes before it because name() may read the metadata.
        removal = takeMetadataForRemoval();
    }
    removal.path = m_fileInfo.filePath();
    removal.attemptTrash = attemptTrash;
    return removal;
}

Resource::Removal Resource::takeMetadataForRemoval()
{
    Removal removal;
    if (!m_metadata)
        return removal;
    // The slug is copied out before the reset, as it is all removeFiles needs to find the record.
    removal.metadataSlug = m_metadata->slug;
    m_metadata.reset();
    m_metadataPlatform.reset();
    return removal;
}

bool Resource::removeFiles(const QDir& indexFolder, const Removal& removal)
{
    MainThreadCheck::warnIfMain("removing a resource");
    if (!removal.path.isEmpty()) {
        // A failed move to the trash falls back to deleting for good.
        const bool gone = (removal.attemptTrash && FS::trash(removal.path)) || FS::deletePath(removal.path);
        // The file goes first: one that stays keeps its record.
        if (!gone)
            return false;
    }
    if (!removal.metadataSlug.isEmpty() && !Packwiz::V1::deleteModIndex(indexFolder, removal.metadataSlug)) {
        qWarning().noquote() << QString("The record of %1 stays in %2").arg(removal.metadataSlug, indexFolder.path());
        return false;
    }
    return true;
}

bool Resource::isSymLinkUnder(const QString& folder) const
{
    // Only the facts read with the file: rows ask at every paint.
    if (m_symLink)
        return true;
    if (m_canonicalPath.isEmpty())
        return false;
    // With folder "/inst/mods", a file "/inst/mods/a.jar" really at "/data/a.jar" gives "a.jar"
    // against "../../data/a.jar", so it counts as linked. The folder is not resolved itself, so a
    // link higher up in its path counts too.
    const QDir base(folder);
    return base.relativeFilePath(m_fileInfo.absoluteFilePath()) != base.relativeFilePath(m_canonicalPath);
}

QString Resource::getOriginalFileName() const
{
    QString fileName = m_fileInfo.fileName();
    // Folders are never marked disabled by their name, so one called "x.disabled" keeps it. Unlike
    // m_name, the result keeps its type suffix.
    if (!m_enabled && fileName.endsWith(disabledSuffix))
        fileName.chop(disabledSuffix.size());
    return fileName;
}

FileFacts Resource::fileFacts() const
{
    return {m_fileInfo.absoluteFilePath(), m_changedDateTime, m_sizeValue};
}
