/*
 * Loads what the launcher shows of a world and carries out the player's changes to it.
 * Construction goes through repath, which picks the archive or the folder reader; both pass the
 * bytes of level.dat to loadFromLevelDat, which fills the shown fields. Install works from those
 * fields, builds the copy in a new folder and opens it as a second World when it needs another
 * name. Install and rename reset the error text first and leave the reason for a failure there.
 * Reading, installing, renaming and deleting touch the disk and warn when run on the main thread.
 */
#include "World.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include "archive/ArchiveReader.h"
#include "archive/OvxZip.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "nbt/NbtIO.h"
#include "util/MainThreadCheck.h"
#include "worlds/LevelDat.h"

// Five lines for every world at every rebuild of a list: off unless a logging rule asks for them.
Q_LOGGING_CATEGORY(worldLogC, "launcher.worlds", QtInfoMsg)

namespace {
constexpr size_t g_archiveBlockSize = 10240;
const QString g_levelDat = QStringLiteral("level.dat");

// A name the folder may take: empty or dot-led names would hide the folder or point outside.
bool usableFolderName(const QString& name)
{
    return !name.trimmed().isEmpty() && !name.startsWith('.');
}

// The copy's folder name is in `to`, and `to`'s own in its parent when the install made it.
bool namesOnDisk(const QString& to, bool madeTo)
{
    // The parent is synced only when the install made the folder itself, since only then is there
    // a new entry in it.
    return FS::syncFolder(to) && (!madeTo || FS::syncFolder(QFileInfo(to).absolutePath()));
}
}  // namespace

World::World(const QFileInfo& file)
{
    repath(file);
}

// A folder whose name ends in ".zip" is not an archive either, because the container must be a
// file.
bool World::isArchive() const
{
    // Case-sensitive: "Old.ZIP" is no world archive.
    return m_containerFile.isFile() && m_containerFile.suffix() == QLatin1String("zip");
}

void World::repath(const QFileInfo& file)
{
    m_containerFile = file;
    // Set before the readers run, as loadFromLevelDat falls back to it for the world's name.
    m_folderName = file.fileName();
    m_problem.clear();
    if (isArchive()) {
        m_iconFile = QString();
        readFromZip();
    } else if (file.isDir()) {
        const QFileInfo icon(file.absoluteFilePath() + "/icon.png");
        if (icon.exists())
            m_iconFile = icon.absoluteFilePath();
        readFromFS();
    }
}

void World::readFromFS()
{
    MainThreadCheck::warnIfMain("reading a world's level.dat");
    const QByteArray bytes = LevelDat::readFromFolder(m_containerFile, g_levelDat);
    if (bytes.isEmpty()) {
        m_isValid = false;
        return;
    }
    // The folder's own modification time. It must be set before the load below, which uses it as
    // the last played time when level.dat has no usable one.
    m_levelDatTime = m_containerFile.lastModified();
    loadFromLevelDat(bytes);
    // Zero means that level.dat gave no seed or that the seed really is 0. Looking in the separate
    // settings file is harmless in the second case, since loadSeed also answers 0 when it finds
    // none.
    if (m_randomSeed == 0) {
        const QByteArray settings =
            LevelDat::readFromFolder(m_containerFile, QStringLiteral("data/minecraft/world_gen_settings.dat"));
        if (!settings.isEmpty())
            m_randomSeed = LevelDat::loadSeed(settings);
    }
}

void World::readFromZip()
{
    MainThreadCheck::warnIfMain("reading a world archive");
    m_isValid = false;
    OvxZip::ArchiveReader reader(m_containerFile.absoluteFilePath(), g_archiveBlockSize);
    // Stops at the first file named level.dat in any letter case, so an archive with several
    // worlds yields the one stored first.
    reader.parse([this](OvxZip::ArchiveReader::File* file, bool& stop) {
        // Read as the extraction places it, so the folder found is the one the extraction takes.
        const std::optional<QString> name = FS::ConfinedPath::cleanedRelative(file->filename());
        if (!file->isFile() || !name || name->section('/', -1).compare(g_levelDat, Qt::CaseInsensitive) != 0)
            return true;
        // Cutting off the file name leaves the folder with its slash: "backup/Old/level.dat" gives
        // "backup/Old/", and a level.dat at the top gives an empty path.
        m_containerOffsetPath = name->chopped(g_levelDat.size());
        m_levelDatTime = file->dateTime();
        // The read is bounded because an archive entry can inflate to far more than its packed
        // size.
        loadFromLevelDat(file->readAtMost(LevelDat::MaxFileSize).value_or(QByteArray()));
        m_isValid = true;
        stop = true;
        return true;
    });
}

void World::loadFromLevelDat(const QByteArray& data)
{
    bool wholeFits = true;
    // The filter keeps the tags shown in the list and drops the rest, so this tree must not be
    // written back; rename parses the file again without a filter.
    const std::optional<Nbt::Root> root = LevelDat::parse(data, &LevelDat::isShownTag, &wholeFits);
    if (!root) {
        m_isValid = false;
        return;
    }
    // Listed all the same: it plays, and it can be copied and deleted.
    if (!wholeFits)
        m_problem = tr("This world's level.dat is too large for the launcher to rename it.");
    const Nbt::Tag* dataTag = root->compound.find("Data");
    if (!dataTag) {
        qWarning().nospace() << "Unable to read NBT tags from " << m_folderName << ": no \"Data\" tag";
        m_isValid = false;
        return;
    }
    const Nbt::Compound* levelData = dataTag->compound();
    m_isValid = levelData != nullptr;
    if (!m_isValid)
        return;

    const Nbt::Tag* levelName = levelData->find("LevelName");
    if (!levelName)
        qWarning().noquote() << "String NBT tag"
                             << "LevelName"
                             << "could not be found.";
    // A missing name, or one that is not text, falls back to the folder name, which for an archive
    // is its file name with the suffix.
    m_actualName = levelName && levelName->text() ? *levelName->text() : m_folderName;

    const Nbt::Tag* lastPlayed = levelData->find("LastPlayed");
    if (!lastPlayed)
        qWarning().noquote() << "Long NBT tag"
                             << "LastPlayed"
                             << "could not be found.";
    // The value is in milliseconds since the epoch: 1000 is one second after it, in UTC.
    if (const qint64* millis = lastPlayed ? lastPlayed->as<qint64>() : nullptr)
        m_lastPlayed = QDateTime::fromMSecsSinceEpoch(*millis, Qt::UTC);
    else
        m_lastPlayed = m_levelDatTime;

    const Nbt::Tag* gameType = levelData->find("GameType");
    if (!gameType)
        qWarning().noquote() << "Int NBT tag"
                             << "GameType"
                             << "could not be found.";
    const qint32* mode = gameType ? gameType->as<qint32>() : nullptr;
    // A missing or wrongly typed tag gives a mode shown as "Undefined", while a number outside the
    // table, such as 7, is kept and shown as "Unknown (7)".
    m_gameType = mode ? GameType(*mode) : GameType();

    // An optional keeps a stored seed of 0 apart from a missing one: 0 in WorldGenSettings is
    // accepted as it is, and RandomSeed is tried only when nothing was read.
    std::optional<qint64> seed;
    if (const Nbt::Tag* settings = levelData->find("WorldGenSettings"))
        seed = LevelDat::readLong(settings, "seed");
    if (!seed)
        seed = LevelDat::readLong(dataTag, "RandomSeed");
    m_randomSeed = seed.value_or(0);

    qCDebug(worldLogC) << "World Name:" << m_actualName;
    qCDebug(worldLogC) << "Last Played:" << m_lastPlayed.toString();
    if (seed)
        qCDebug(worldLogC) << "Seed:" << *seed;
    qCDebug(worldLogC) << "Size:" << m_size;
    qCDebug(worldLogC) << "GameType:" << m_gameType.toLogString();
}

// Returns false so that a caller can record the reason and leave in one statement.
bool World::fail(const QString& error)
{
    m_error = error;
    return false;
}

bool World::install(const QString& to, const QString& name)
{
    MainThreadCheck::warnIfMain("installing a world");
    m_error.clear();
    m_keptUnrenamedCopy = false;
    QString folderName = m_actualName;
    // A blank or dot-led level name gives way to the container's name: "Old.v2.zip" becomes
    // "Old.v2", and a folder keeps its own name. If that cannot be used either, dirName stays
    // empty and the check below refuses the install.
    if (!usableFolderName(folderName))
        folderName = isArchive() ? m_containerFile.completeBaseName() : m_folderName;
    const QString dirName = usableFolderName(folderName) ? FS::DirNameFromString(folderName, to) : QString();
    if (!usableFolderName(dirName))
        return fail(tr("Its name cannot name a folder."));
    const QString finalPath = FS::PathCombine(to, dirName);
    // Has to be asked before the next step, which creates the missing folders on the way and would
    // make the answer always false.
    const bool madeTo = !QFileInfo(to).isDir();
    if (!FS::ensureFolderPathExists(finalPath))
        return fail(tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(finalPath)));

    // The list shows the world once its folder is named, and a rename rewrites level.dat: a copy left in the
    // page cache by a crash would come back as a world of empty files.
    bool ok = false;
    if (isArchive()) {
        OvxZip::ArchiveReader reader(m_containerFile.absoluteFilePath(), g_archiveBlockSize);
        // Takes only the part of the archive below the folder where readFromZip found level.dat,
        // so that file lands directly in the new folder.
        const std::optional<QStringList> written = OvxZip::extractSubDir(&reader, m_containerOffsetPath, finalPath);
        // A failed extraction skips the sync, and a failed sync counts as a failed install. The
        // replacement set by setCopiedFilesSync takes the place of the tree sync when there is
        // one.
        ok = written && (m_copiedFilesSync ? m_copiedFilesSync(*written) : FS::syncTreeBelow(finalPath, *written));
    } else if (m_containerFile.isDir()) {
        // A dropped folder's links may lead to any of the player's files.
        FS::copy copy(m_containerFile.filePath(), finalPath);
        copy.keepInsideSource();
        copy.syncCopies(m_copiedFilesSync);
        ok = copy();
    }
    if (!ok) {
        // The folder was made above under a free name, so all of it is this attempt's.
        FS::deletePath(finalPath);
        return fail(isArchive() ? tr("The world could not be extracted from %1.").arg(m_containerFile.fileName())
                                : tr("The world could not be copied."));
    }

    if (!name.isEmpty() && name != m_actualName) {
        // The copy is read afresh from its new folder, so the rename changes the copy and leaves
        // this object and its source alone.
        World newWorld{QFileInfo(finalPath)};
        if (newWorld.isValid() && !newWorld.rename(name)) {
            m_keptUnrenamedCopy = true;
            // The copy stays, so its folder name is still put on disk; the result is not needed,
            // as the install already reports the failed rename.
            namesOnDisk(to, madeTo);
            return fail(newWorld.errorString());
        }
    }
    if (!namesOnDisk(to, madeTo))
        return fail(tr("The copy could not be put on disk."));
    return true;
}

// Works in two steps, first the level name inside level.dat, then the folder. A failure in the
// second leaves the first in place, so false does not mean that nothing changed.
bool World::rename(const QString& newName)
{
    MainThreadCheck::warnIfMain("renaming a world");
    m_error.clear();
    if (isArchive() || !m_containerFile.isDir())
        return fail(tr("Only a world folder can be renamed."));
    const QByteArray bytes = LevelDat::readFromFolder(m_containerFile, g_levelDat);
    if (bytes.isEmpty())
        return fail(tr("Its level.dat could not be read."));
    bool wholeFits = true;
    // Parsed without a filter, because the whole tree is written back and a tag left out here
    // would be lost from the world.
    std::optional<Nbt::Root> root = LevelDat::parse(bytes, {}, &wholeFits);
    // Checked ahead of the general message, so the player learns that size is the reason.
    if (!root && !wholeFits)
        return fail(tr("Its level.dat is too large for the launcher to change."));
    Nbt::Tag* dataTag = root ? root->compound.find("Data") : nullptr;
    Nbt::Compound* levelData = dataTag ? dataTag->compound() : nullptr;
    if (!levelData)
        return fail(tr("Its level.dat could not be read."));
    // levelData points into root, so the change is part of what is serialized next.
    levelData->set("LevelName", Nbt::Tag::string(newName));
    const std::optional<QByteArray> serialized = LevelDat::serialize(*root);
    if (!serialized || !LevelDat::writeToFolder(m_containerFile, *serialized))
        return fail(tr("Its level.dat could not be written."));
    // Follows the successful write, so name() matches the file even when the folder rename below
    // fails.
    m_actualName = newName;

    QDir parent(m_containerFile.absoluteFilePath());
    parent.cdUp();
    const QString dirName = FS::DirNameFromString(newName, parent.absolutePath());
    // A name that cannot name a visible folder changes the level name only.
    if (!usableFolderName(dirName))
        return true;
    if (!parent.rename(m_folderName, dirName))
        return fail(tr("The level name was changed, but the folder could not be renamed to %1.").arg(dirName));
    return true;
}

// An invalid world is refused, so a folder that was not recognised as a world is never deleted
// through this call.
bool World::destroy()
{
    MainThreadCheck::warnIfMain("deleting a world");
    if (!m_isValid)
        return false;
    const QString path = m_containerFile.filePath();
    // The link goes, never what it points to.
    if (m_containerFile.isSymLink())
        return QFile::remove(path);
    if (FS::trash(path))
        return true;
    if (m_containerFile.isDir())
        return FS::deletePath(path);
    if (m_containerFile.isFile())
        return QFile::remove(path);
    // Reached when the container is neither a folder nor a file, so there is nothing left to
    // remove.
    return true;
}

// Finds links above the world as well as the world's own, by comparing its path relative to the
// instance before and after links are resolved. With instance /i and world /i/saves/w, both give
// "saves/w"; if /i/saves links to /other, the second becomes "../other/w" and the world counts as
// linked.
bool World::isSymLinkUnder(const QString& instPath) const
{
    if (m_containerFile.isSymLink())
        return true;
    // Both sides canonical, so an instance folder reached through a link flags nothing on its own.
    const QString canonicalInstance = QFileInfo(instPath).canonicalFilePath();
    const QString absolute = QDir(instPath).relativeFilePath(m_containerFile.absoluteFilePath());
    const QString canonical = QDir(canonicalInstance.isEmpty() ? instPath : canonicalInstance)
                                  .relativeFilePath(m_containerFile.canonicalFilePath());
    return absolute != canonical;
}

bool World::isMoreThanOneHardLink() const
{
    // A folder's link count says nothing about its files, and on many Unix file systems it grows
    // with its subfolders, so level.dat is examined in its place.
    const QString path = m_containerFile.isDir() ? FS::PathCombine(m_containerFile.absoluteFilePath(), g_levelDat)
                                                 : m_containerFile.absoluteFilePath();
    return FS::hardLinkCount(path) > 1;
}
