/*
 * Looks for the first world folder, one that holds a level.dat, in an archive's file list or on
 * disk, and records its name and layout in the save. Both searches give a Found value, which
 * storeWorld writes to the save only on success.
 */
#include "WorldSaveUtils.h"

#include <QDebug>

#include "archive/ArchiveReader.h"
#include "filesystem/PathUtils.h"

namespace {
bool storeWorld(WorldSave& save, const WorldSaveUtils::Found& found)
{
    const auto& [ok, name, inSaves] = found;
    if (!ok)
        return false;
    save.setSaveDirName(name);
    save.setSaveFormat(inSaves ? WorldSaveFormat::MULTI : WorldSaveFormat::SINGLE);
    return true;
}

WorldSaveUtils::Found findInArchive(const QString& path)
{
    OvxZip::ArchiveReader archive(path);
    if (!archive.collectFiles(true))
        return {false, {}, false};
    const bool hasSaves = archive.exists("/saves");
    for (QString file : archive.getFiles()) {
        if (hasSaves) {
            if (!file.startsWith("saves/", Qt::CaseInsensitive))
                continue;
            // Drops the six characters of "saves/", so both layouts are matched alike from here
            // on.
            file.remove(0, 6);
        }
        if (!file.endsWith("/level.dat", Qt::CaseInsensitive))
            continue;
        // The file must lie exactly one folder deep: "saves/World/level.dat" becomes
        // "World/level.dat" and gives "World", while "World/backup/level.dat" is passed over.
        const qsizetype slash = file.indexOf('/');
        if (file.mid(slash + 1) == "level.dat")
            return {true, file.left(slash), hasSaves};
    }
    return {false, {}, hasSaves};
}
}  // namespace

namespace WorldSaveUtils {

Found contains_level_dat(const QDir& dir, bool saves)
{
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        // The search moves into "saves" for good, but folders sorted before it have been tried
        // already and win if they hold a world.
        if (!saves && entry.fileName() == "saves")
            return contains_level_dat(QDir(entry.filePath()), true);
        if (QFileInfo(FS::PathCombine(entry.filePath(), "level.dat")).isFile())
            return {true, entry.fileName(), saves};
    }
    return {false, {}, saves};
}

bool process(WorldSave& save, ProcessingLevel level)
{
    switch (save.type()) {
        case ResourceType::ZIPFILE:
            return processZIP(save, level);
        case ResourceType::FOLDER:
            return processFolder(save, level);
        default:
            qWarning() << "Invalid type for world save parse task!";
            return false;
    }
}

// The level is ignored, here and for folders: both do the same search either way.
bool processZIP(WorldSave& save, ProcessingLevel)
{
    return storeWorld(save, findInArchive(save.fileinfo().filePath()));
}

bool processFolder(WorldSave& save, ProcessingLevel)
{
    return storeWorld(save, contains_level_dat(QDir(save.fileinfo().filePath()), false));
}

bool validate(const QFileInfo& file)
{
    WorldSave save(file);
    return process(save, ProcessingLevel::Quick) && save.valid();
}

}  // namespace WorldSaveUtils
