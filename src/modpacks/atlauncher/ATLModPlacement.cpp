/*
 * Puts downloaded mods into the "minecraft" folder of a staging path: whole archives first, then
 * single files out of archives, then plain copies. The archive steps run one after another on the
 * calling thread, while the copies are grouped by target and spread over the work pool. Each step
 * checks its destination against the game folder before it writes, then starts the write to disk
 * and records the files in the caller's list. The first failure or a stop request ends the run
 * with false, and what was recorded until then stays recorded.
 */
#include "ATLModPlacement.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "archive/OvxZip.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "modpacks/PackFiles.h"
#include "modpacks/atlauncher/ATLInstallRules.h"
#include "tasks/PoolWork.h"

namespace ATLauncher {

namespace {
// Copies run a few at a time: each is the processor's copy of the bytes and the file system's work on one
// file, which side by side overlap.
constexpr qsizetype g_copyParts = 4;

// The two pack types have a fixed folder and ignore extractTo: a ResourcePackExtract mod lands in
// "resourcepacks/extracted" whatever its extractTo says. For other types extractTo decides, and an
// unknown one gives nothing, which the caller turns into a failure.
std::optional<QString> atlExtractionFolder(const VersionMod& mod, const QString& minecraft)
{
    if (mod.type == ModType::TexturePackExtract)
        return QString("texturepacks/extracted");
    if (mod.type == ModType::ResourcePackExtract)
        return QString("resourcepacks/extracted");
    return folderForModType(mod.extractTo, minecraft);
}

bool atlExtractArchive(const QString& game,
                       const QString& archive,
                       const VersionMod& mod,
                       const QString& minecraft,
                       QStringList* written,
                       const std::stop_token& stop)
{
    const std::optional<QString> folder = atlExtractionFolder(mod, minecraft);
    if (!folder) {
        qWarning() << "Unknown mod type:" << mod.extractToRaw;
        return false;
    }
    const QString target = FS::PathCombine(game, *folder);
    QString archiveFolder;
    // Only the Extract type honours extractFolder; for the two pack types archiveFolder stays
    // empty and the whole archive is unpacked.
    if (mod.type == ModType::Extract) {
        static const QRegularExpression leadingSlash("^/");
        // One leading slash is dropped, so "/config" becomes "config" and a lone "/" becomes
        // empty, which selects the whole archive.
        archiveFolder = QString(mod.extractFolder).remove(leadingSlash);
        // An empty folder stands for the whole archive.
        if (!archiveFolder.isEmpty() && isPathTraversal(target, archiveFolder)) {
            qWarning() << "Blocked path traversal in" << mod.extractFolder;
            return false;
        }
    }
    // The game folder itself is a permitted destination, hence the equality test beside isBelow.
    if (!FS::ConfinedPath::isBelow(game, target) && target != game) {
        qWarning() << "Blocked path traversal in" << *folder;
        return false;
    }
    qDebug() << "Extracting " + mod.file + " to " + *folder;
    const std::optional<QStringList> files = OvxZip::extractDir(archive, archiveFolder, target, stop);
    if (!files)
        return false;
    // This is reached only after a complete extraction. When extractDir gives no list, nothing of
    // this archive is recorded in `written`, though some of it may already be on disk.
    PackFiles::startWritingFiles(*files);
    for (const QString& file : *files) {
        // Folders come with a trailing separator; only files hold data.
        if (!file.endsWith('/'))
            written->append(file);
    }
    return true;
}

bool atlExtractDecompFile(const QString& game,
                          const QString& archive,
                          const VersionMod& mod,
                          const QString& minecraft,
                          QStringList* written)
{
    const std::optional<QString> folder = folderForModType(mod.decompType, minecraft);
    if (!folder) {
        qWarning() << "Unknown mod type:" << mod.decompTypeRaw;
        return false;
    }
    const QString base = FS::PathCombine(game, *folder);
    if (isPathTraversal(base, mod.decompFile) || (!FS::ConfinedPath::isBelow(game, base) && base != game)) {
        qWarning() << "Blocked path traversal in decompFile" << mod.decompFile;
        return false;
    }
    // decompFile serves both as the entry's name in the archive and as the path below the base
    // folder, so "a/b.jar" is placed at "a/b.jar" there, subfolder included.
    const QString target = FS::PathCombine(base, mod.decompFile);
    qDebug() << "Extracting " + mod.decompFile + " to " + *folder;
    if (!OvxZip::extractFile(archive, mod.decompFile, target)) {
        qWarning() << "Failed to extract" << mod.decompFile;
        return false;
    }
    PackFiles::startWritingFiles({target});
    written->append(target);
    return true;
}

bool atlCopyFile(const QString& game, const QString& source, const QString& target, QStringList* written)
{
    // The path is cleaned before the test so that ".." parts are resolved: "mods/../../x" is
    // judged by where it ends, not by how it begins.
    if (!FS::ConfinedPath::isBelow(game, QDir::cleanPath(target))) {
        qWarning() << "Failed to copy" << source << "to" << target;
        return false;
    }
    // An existing target, such as a file an archive step placed, is removed before the new one is
    // created. If it can't be removed, the copy is not tried.
    if (QFileInfo::exists(target) && !FS::deletePath(target)) {
        qWarning() << "Failed to delete" << target;
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Shared data would let an edit in one instance change the download cache and every instance made from it.
    if (!FS::cloneOrCopyFile(source, target))
        return false;
    PackFiles::startWritingFiles({target});
    written->append(target);
    return true;
}
}  // namespace

bool placeMods(const QString& stagingPath,
               const QString& minecraft,
               const ModPlacement& placement,
               QStringList* written,
               const std::stop_token& stop)
{
    // The order matters: copies start only when all archives are in place, so a copied file wins
    // over an extracted one at the same path.
    return placeArchives(stagingPath, minecraft, placement, written, stop) &&
           placeCopies(stagingPath, placement, written, stop);
}

bool placeArchives(const QString& stagingPath,
                   const QString& minecraft,
                   const ModPlacement& placement,
                   QStringList* written,
                   const std::stop_token& stop)
{
    qDebug() << "PackInstallTask::extractMods:" << QThread::currentThreadId();
    // The helpers append without a null check, so a caller that wants no list gets this throwaway
    // one.
    QStringList ignored;
    if (!written)
        written = &ignored;
    const QString game = FS::PathCombine(QDir(stagingPath).absolutePath(), "minecraft");
    for (auto it = placement.toExtract.cbegin(); it != placement.toExtract.cend(); ++it) {
        if (stop.stop_requested() || !atlExtractArchive(game, it.key(), it.value(), minecraft, written, stop))
            return false;
    }
    // The decomp helper takes no stop token, so a stop requested during one of its extractions
    // takes effect before the next entry.
    for (auto it = placement.toDecomp.cbegin(); it != placement.toDecomp.cend(); ++it) {
        if (stop.stop_requested() || !atlExtractDecompFile(game, it.key(), it.value(), minecraft, written))
            return false;
    }
    return true;
}

bool placeCopies(const QString& stagingPath,
                 const ModPlacement& placement,
                 QStringList* written,
                 const std::stop_token& stop)
{
    const QString game = FS::PathCombine(QDir(stagingPath).absolutePath(), "minecraft");
    // Copies onto one target keep the placement's order within one part; other targets go side by side.
    QList<QList<std::pair<QString, QString>>> byTarget;
    // Maps each target to its index in byTarget. If a.jar and c.jar both go to x.jar and b.jar
    // goes to y.jar, the groups are [a, c] and [b], and c, the later key, ends up as x.jar.
    QHash<QString, qsizetype> groupOfTarget;
    for (auto it = placement.toCopy.cbegin(); it != placement.toCopy.cend(); ++it) {
        const auto group = groupOfTarget.constFind(it.value());
        if (group != groupOfTarget.cend()) {
            byTarget[*group].append({it.key(), it.value()});
            continue;
        }
        // The size is read before the append, so it is the index the new group is about to get.
        groupOfTarget.insert(it.value(), byTarget.size());
        byTarget.append({{it.key(), it.value()}});
    }
    const qsizetype parts = std::min(g_copyParts, byTarget.size());
    // Each part appends to a list of its own, which needs no lock. The vector gets its full size
    // up front, so the references the parts hold stay valid.
    std::vector<QStringList> writtenInPart(static_cast<std::size_t>(parts));
    std::atomic<bool> failed = false;
    runInPartsOnWorkPool(parts, [&](qsizetype part) {
        QStringList& partWritten = writtenInPart[std::size_t(part)];
        // Parts take groups in strides: with 4 parts and 10 groups, part 1 handles groups 1, 5 and
        // 9. A group is never split between parts, which is what keeps copies to one target in
        // order.
        for (qsizetype group = part; group < byTarget.size(); group += parts) {
            for (const auto& [source, target] : std::as_const(byTarget[group])) {
                // The flag is shared, so one failure makes the other parts quit before their next
                // file, while copies under way run to their end. A stop sets it too, and the
                // result is then false.
                if (failed || stop.stop_requested() || !atlCopyFile(game, source, target, &partWritten)) {
                    failed = true;
                    return;
                }
            }
        }
    });
    // The lists are joined part by part, also after a failure, so the order in `written` is not
    // the order of the placement.
    if (written)
        for (const QStringList& partWritten : writtenInPart)
            written->append(partWritten);
    return !failed;
}

}  // namespace ATLauncher
