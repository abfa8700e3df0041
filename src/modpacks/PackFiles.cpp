/*
 * Prepares a pack's files between extraction and the finished instance, and works out where
 * downloads are cached and placed. The functions share no state and read the folders as they are
 * at the time of the call, so a list is only as current as that moment. Where permissions are
 * fixed or entries cleared, one failure does not end the work: the rest is still handled and the
 * caller learns of it from the answer.
 */
#include "PackFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "modpacks/ModpackLogging.h"
#include "platform/WritebackStarter.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace PackFiles {
namespace {
// Fewer destinations than this are walked on one thread: a hand-off to the pool costs more.
constexpr qsizetype g_destinationsPerPart = 64;
}  // namespace

QString cacheKeyOf(const QUrl& url)
{
    // Addresses that differ only in their fragment share a key, while a different query changes
    // the digest and so the key.
    const QByteArray address = url.adjusted(QUrl::RemoveFragment).toEncoded();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex());
    return url.host(QUrl::FullyDecoded) + '/' + digest.left(32) + '/' + url.path(QUrl::FullyDecoded);
}

namespace {
// Folders are fixed before they are listed, so a folder that the pack left closed is still walked.
void fixPermissionsIn(const QDir& folder, QStringList& warnings)
{
    const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& info : entries) {
        // A link's permissions are its target's; extraction keeps links inside, where the target is visited.
        if (info.isSymLink())
            continue;
        const QFile::Permissions current = info.permissions();
        // Rights are only added, never taken away; a folder also needs the execute right before
        // its entries can be reached.
        QFile::Permissions wanted = current | QFile::ReadUser | QFile::WriteUser;
        if (info.isDir())
            wanted |= QFile::ExeUser;
        if (wanted != current) {
            if (QFile::setPermissions(info.filePath(), wanted))
                qCDebug(modpackLogC) << "Fixed" << info.filePath();
            else
                warnings << QCoreApplication::translate("PackFiles", "Could not fix permissions for %1")
                                .arg(info.filePath());
        }
        if (info.isDir())
            fixPermissionsIn(QDir(info.filePath()), warnings);
    }
}
}  // namespace

QStringList fixPermissions(const QString& stagingPath)
{
    qCDebug(modpackLogC) << "Fixing permissions for extracted pack files...";
    QStringList warnings;
    fixPermissionsIn(QDir(stagingPath), warnings);
    return warnings;
}

// Only top-level names are compared, with exact case; a kept folder keeps all its contents.
bool keepOnly(const QString& stagingPath, const QStringList& kept)
{
    MainThreadCheck::warnIfMain("clearing a staging folder");
    bool allGone = true;
    // Hidden and System bring in dot files and dangling links, which would otherwise stay behind.
    const QFileInfoList entries =
        QDir(stagingPath).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (kept.contains(entry.fileName()))
            continue;
        qCDebug(modpackLogC) << "Dropping" << entry.fileName() << "which the pack format does not name";
        if (!FS::deletePath(entry.filePath()))
            allGone = false;
    }
    return allGone;
}

// Matches the exact name of one folder, so "Mods" and "mods/sub" are both refused.
bool isResourceFolder(const QString& folder)
{
    static const QStringList folders{"mods",  "resourcepacks", "shaderpacks", "datapacks",
                                     "saves", "texturepacks",  "coremods"};
    return folders.contains(folder);
}

QStringList codeFiles(const QString& gameFolder)
{
    static const QStringList codeFolders{"mods", "coremods", "nilmods", "jarmods"};
    const QDir game(gameFolder);
    QStringList files;
    for (const QString& folder : codeFolders) {
        QDirIterator it(game.filePath(folder), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << game.relativeFilePath(it.next());
    }
    // Directory order varies between file systems; sorting gives equal trees equal lists.
    files.sort();
    return files;
}

std::optional<QStringList> jarModFiles(const QString& gameFolder)
{
    MainThreadCheck::warnIfMain("listing a pack's jar mods");
    const QString jarmods = FS::PathCombine(gameFolder, "jarmods");
    // No jarmods folder answers nullopt, while a folder without usable files answers an empty
    // list.
    if (!QFileInfo(jarmods).isDir())
        return std::nullopt;
    QStringList paths;
    for (const QFileInfo& file : QDir(jarmods).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Copied into the instance: through a link it would bring in whatever that points at.
        if (FS::ConfinedPath::isBelow(gameFolder, file.absoluteFilePath(), FS::ConfinedPath::ResolveLinks))
            paths << file.absoluteFilePath();
    }
    return paths;
}

// Only a head start for the later sync, so a file that cannot be opened is skipped without a word.
void startWritingFiles(const QStringList& files)
{
    for (const QString& path : files) {
        if (path.endsWith('/'))
            continue;
        QFile file(path);
        // Once the starter has enough waiting, the rest is left to the sync: no file is opened only to be dropped.
        if (file.open(QIODevice::ReadOnly) && !Platform::startWritingDataSoon(file.handle()))
            return;
    }
}

QStringList destinationsOf(const QString& gameFolder, const QStringList& relatives)
{
    // Sized up front and not shared, so the parts write to separate elements without the list
    // growing or detaching.
    QStringList destinations(relatives.size());
    // 200 paths give 3 parts, fewer than 128 give one, and 256 or more give 4.
    const qsizetype parts = std::clamp<qsizetype>(relatives.size() / g_destinationsPerPart, 1, 4);
    const auto walkPart = [&](qsizetype part) {
        FS::ConfinedWalk walk(gameFolder);
        // Parts take turns through the list: with 3 parts, part 1 handles 1, 4, 7 and so on, and
        // results keep the order of `relatives`.
        for (qsizetype i = part; i < relatives.size(); i += parts)
            destinations[i] = walk.path(relatives.at(i));
    };
    // The parts borrow local variables by reference, so this call has to last until all of them
    // have ended.
    runInPartsOnWorkPool(parts, walkPart);
    return destinations;
}

}  // namespace PackFiles
