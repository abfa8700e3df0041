#include "OvxZip.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSet>

#include "archive/ArchiveLogging.h"
#include "archive/ExtractionSteps.h"
#include "archive/SideBySideExtraction.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "platform/ConfinedFolder.h"

namespace OvxZip {
namespace {

// A zip holding only its end-of-central-directory record.
constexpr qint64 g_emptyZipSize = 22;

}  // namespace

bool isEmptyZipFile(const QString& archivePath)
{
    return QFileInfo(archivePath).size() == g_emptyZipSize;
}

bool createModdedJar(const QString& sourceJar, const QString& targetJar, const QList<JarModSource>& mods)
{
    ArchiveWriter writer(targetJar);
    if (!writer.open()) {
        FS::deletePath(targetJar);
        qCritical() << "Failed to open the minecraft.jar for modding";
        return false;
    }
    const auto fail = [&](auto... message) {
        writer.close();
        FS::deletePath(targetJar);
        (qCritical() << ... << message);
        return false;
    };

    QSet<QString> addedFiles;
    for (auto it = mods.crbegin(); it != mods.crend(); ++it) {
        const JarModSource& mod = *it;
        if (!mod.enabled)
            continue;
        bool added = false;
        switch (mod.kind) {
            case JarModKind::ZipFile:
                added = mergeZipFiles(writer, mod.file, addedFiles);
                break;
            case JarModKind::SingleFile:
                added = writer.addFile(mod.file.absoluteFilePath(), mod.file.fileName());
                if (added)
                    addedFiles.insert(mod.file.fileName());
                break;
            case JarModKind::Folder: {
                const QString folder = mod.file.absoluteFilePath();
                QList<QFileInfo> files;
                added = collectFileListRecursively(folder, QString(), &files) &&
                        compressDirFiles(writer, mod.file.absolutePath(), files);
                if (added)
                    qCDebug(archiveLogC) << "Adding folder" << mod.file.fileName() << "from" << folder;
                break;
            }
            default:
                return fail("Failed to add unknown mod type", mod.file.fileName(), "to the jar.");
        }
        if (!added)
            return fail("Failed to add", mod.file.fileName(), "to the jar.");
    }

    // The game's signature files would not match the patched content.
    const auto notMetaInf = [](const QString& name) { return !name.contains("META-INF"); };
    if (!mergeZipFiles(writer, QFileInfo(sourceJar), addedFiles, notMetaInf))
        return fail("Failed to insert minecraft.jar contents.");

    if (!writer.close()) {
        FS::deletePath(targetJar);
        qCritical() << "Failed to finalize minecraft.jar!";
        return false;
    }
    return true;
}

bool mergeZipFiles(ArchiveWriter& writer,
                   const QFileInfo& source,
                   QSet<QString>& addedFiles,
                   const std::function<bool(const QString&)>& filter)
{
    ArchiveReader reader(source.absoluteFilePath());
    return reader.parse([&](ArchiveReader::File* file) {
        const QString name = file->filename();
        if (filter && !filter(name)) {
            qCDebug(archiveLogC) << "Skipping file" << name << "from" << source.fileName() << "- filtered";
            file->skip();
            return true;
        }
        if (addedFiles.contains(name)) {
            qCDebug(archiveLogC) << "Skipping already contained file" << name << "from" << source.fileName();
            file->skip();
            return true;
        }
        addedFiles.insert(name);
        if (!writer.addFile(file)) {
            qCritical() << "Failed to copy data of" << name << "into the jar";
            return false;
        }
        return true;
    });
}

bool compressDirFiles(ArchiveWriter& writer, const QString& baseFolder, const QList<QFileInfo>& files)
{
    const QDir base(baseFolder);
    if (!base.exists())
        return false;
    for (const QFileInfo& file : files) {
        if (!writer.addFile(file.absoluteFilePath(), base.relativeFilePath(file.absoluteFilePath())))
            return false;
    }
    return true;
}

namespace {
// A link whose real target lies outside the root would carry a file from elsewhere into the archive.
bool leavesRoot(const QDir& root, const QFileInfo& entry, QStringList* leavingLinks)
{
    if (!entry.isSymLink() ||
        FS::ConfinedPath::isBelow(root.absolutePath(), entry.absoluteFilePath(), FS::ConfinedPath::ResolveLinks))
        return false;
    // A link back to the root stays inside; the walk skips it as a loop.
    const QString real = entry.canonicalFilePath();
    if (!real.isEmpty() && real == QFileInfo(root.absolutePath()).canonicalFilePath())
        return false;
    const QString relative = root.relativeFilePath(entry.absoluteFilePath());
    qCWarning(archiveLogC) << "Skipping link that leads outside" << root.absolutePath() << ":" << relative;
    if (leavingLinks)
        leavingLinks->append(relative);
    return true;
}

// `walking` holds the real paths of the folders on the current path of the walk, so a folder link back to one of
// them is skipped instead of walked forever.
bool collectFilesBelow(const QDir& root,
                       const QDir& folder,
                       QList<QFileInfo>* files,
                       const std::function<bool(const QFileInfo&)>& excludeFilter,
                       QSet<QString>& walking,
                       QStringList* leavingLinks)
{
    const QString here = QFileInfo(folder.absolutePath()).canonicalFilePath();
    if (walking.contains(here)) {
        qCWarning(archiveLogC) << "Skipping folder link that loops back:" << folder.absolutePath();
        return true;
    }
    walking.insert(here);
    const auto subFolders = folder.entryInfoList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& sub : subFolders) {
        if (leavesRoot(root, sub, leavingLinks))
            continue;
        if (!collectFilesBelow(root, QDir(sub.filePath()), files, excludeFilter, walking, leavingLinks))
            return false;
    }
    walking.remove(here);
    const auto entries = folder.entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& file : entries) {
        if (excludeFilter && excludeFilter(file)) {
            qCDebug(archiveLogC) << "Skipping file" << root.relativeFilePath(file.filePath());
            continue;
        }
        if (leavesRoot(root, file, leavingLinks))
            continue;
        files->append(file);
    }
    return true;
}
}  // namespace

bool collectFileListRecursively(const QString& rootDir,
                                const QString& subDir,
                                QList<QFileInfo>* files,
                                const std::function<bool(const QFileInfo&)>& excludeFilter,
                                QStringList* leavingLinks)
{
    const QDir root(rootDir);
    if (!root.exists())
        return false;
    const QDir folder(subDir.isEmpty() ? rootDir : subDir);
    if (!folder.exists())
        return false;
    QSet<QString> walking;
    return collectFilesBelow(root, folder, files, excludeFilter, walking, leavingLinks);
}

QString prepareExtractionTarget(const QString& target)
{
    if (!FS::ensureFolderPathExists(target))
        return {};
    return QFileInfo(target).canonicalFilePath();
}

std::optional<ExtractionPlace> placeEntry(const QString& entryName,
                                          const QString& prefix,
                                          const QString& target,
                                          bool isFolder)
{
    // The prefix is matched against the name as it is placed: "./a/x", "a\x" and "b/../a/x" all land as "a/x".
    // A name that is refused keeps its own form, and is refused below.
    const std::optional<QString> cleaned = FS::ConfinedPath::cleanedRelative(entryName);
    const QString name = cleaned ? (isFolder && !cleaned->isEmpty() ? *cleaned + '/' : *cleaned) : entryName;
    if (!name.startsWith(prefix))
        return std::nullopt;
    ExtractionPlace place;
    place.relativeName = name.mid(prefix.size());
    const auto options = isFolder ? FS::ConfinedPath::AllowBase : FS::ConfinedPath::NoOptions;
    // The whole name is checked too: an absolute name stays refused even when a prefix has been cut from it.
    const auto refusal = FS::ConfinedPath::checkRelative(entryName, FS::ConfinedPath::AllowBase);
    // A prefix without its trailing separator leaves one in front of the rest.
    const QString rest = place.relativeName.startsWith('/') ? place.relativeName.mid(1) : place.relativeName;
    const FS::ConfinedPath confined(target, rest, options);
    if (refusal != FS::ConfinedPath::Refusal::None || !confined.isValid()) {
        const FS::ConfinedPath refused = confined.isValid() ? FS::ConfinedPath(target, entryName) : confined;
        place.refusal = refused.reason();
        place.leavesTarget = refused.refusal() == FS::ConfinedPath::Refusal::Absolute ||
                             refused.refusal() == FS::ConfinedPath::Refusal::Climbs ||
                             refused.refusal() == FS::ConfinedPath::Refusal::LeavesBase;
        return place;
    }
    // Missing parent folders are made by the disk writer, only after this check.
    place.destination = isFolder ? confined.path() + '/' : confined.path();
    place.belowTarget = confined.relativePath();
    return place;
}

namespace {
// Clears the way for an entry at `belowTarget`: a file (or link) standing where it needs a folder, or a folder
// where it is a file, is removed. Links are removed, never followed. True when something was removed.
bool clearOtherKind(const QString& root, const QString& belowTarget, bool isFolder)
{
    const QStringList parts = belowTarget.split('/', Qt::SkipEmptyParts);
    QString path = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += '/' + parts.at(i);
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return false;
        const bool isRealFolder = info.isDir() && !info.isSymLink();
        const bool needsFolder = i + 1 < parts.size() || isFolder;
        if (needsFolder && !isRealFolder) {
            qCDebug(archiveLogC) << "Replacing the file" << path << "with a folder";
            return QFile::remove(path);
        }
        if (!needsFolder && isRealFolder) {
            qCDebug(archiveLogC) << "Replacing the folder" << path << "with a file";
            return FS::deletePath(path);
        }
    }
    return false;
}
}  // namespace

ExtractionOutcome extractEntries(ArchiveReader& reader,
                                 const QString& prefix,
                                 const QString& target,
                                 const ExtractionHooks& hooks)
{
    const QString root = prepareExtractionTarget(target);
    if (root.isEmpty()) {
        ExtractionOutcome outcome;
        outcome.error =
            QCoreApplication::translate("OvxZip::ExtractZipTask", "Could not create the folder %1").arg(target);
        return outcome;
    }
    ExtractionSteps::Guard guard(hooks, root, target);
    if (std::optional<ExtractionOutcome> outcome = extractSideBySide(reader, prefix, root, hooks, guard))
        return *outcome;

    ExtractionOutcome outcome;
    const auto diskWriter = ArchiveWriter::createDiskWriter();
    // Plain files go straight below the target, which keeps the per-file work close to what the disk
    // writer spends on a path relative to its current folder; everything else takes the disk writer.
    Platform::ConfinedFolder folder(root);
    qsizetype index = -1;
    const bool walked = reader.parse([&](ArchiveReader::File* file) {
        ++index;
        if (guard.cancelled())
            return false;
        guard.entryRead();
        if (file->isFile())
            ++outcome.regularFiles;
        const ExtractionSteps::NamedEntry named = ExtractionSteps::nameEntry(file, hooks);
        const auto place = placeEntry(named.name, prefix, root, named.isFolder);
        if (!place) {
            file->skip();
            return true;
        }
        guard.unpacking(index, place->relativeName);
        outcome.error = ExtractionSteps::refusal(file, *place, hooks, target);
        if (!outcome.error.isEmpty())
            return false;
        // The folder handles kept may name what was just removed.
        if (hooks.replaceOtherKinds && clearOtherKind(root, place->belowTarget, named.isFolder))
            folder.forgetFolders();
        if (!ExtractionSteps::writeEntry(file, *place, named.isFolder, folder, diskWriter.get(), root, prefix, guard)) {
            outcome.error = ExtractionSteps::failedText(*place, file);
            return false;
        }
        outcome.written.append(*place->destination);
        return true;
    });
    outcome.bytesWritten = guard.bytesWritten();
    if (!walked) {
        ExtractionSteps::removeWritten(outcome.written);
        outcome.written.clear();
        if (outcome.error.isEmpty())
            outcome.error = ExtractionSteps::unreadableText(reader.getZipName());
    }
    return outcome;
}

namespace {
std::optional<QStringList> extractSubDirWith(ArchiveReader* reader,
                                             const QString& subdir,
                                             const QString& target,
                                             const std::stop_token& stop,
                                             bool replaceOtherKinds,
                                             const std::function<void(const QString&)>& unpacking = {})
{
    qCDebug(archiveLogC) << "Extracting subdir" << subdir << "from" << reader->getZipName() << "to" << target;
    // Archives without regular files are still walked: a link or device in them must fail the extraction.
    // These extract packs, their parts and worlds, which need no links: one that stays inside now can lead out
    // once the files are moved about, or meet a link the player made in the instance.
    ExtractionHooks hooks;
    hooks.replaceInvalidPathChars = true;
    hooks.refuseLinks = true;
    hooks.replaceOtherKinds = replaceOtherKinds;
    if (stop.stop_possible())
        hooks.cancelled = [stop] { return stop.stop_requested(); };
    hooks.unpacking = unpacking;
    const ExtractionOutcome outcome = extractEntries(*reader, subdir, target, hooks);
    if (!outcome.error.isEmpty()) {
        qWarning() << outcome.error;
        return std::nullopt;
    }
    if (outcome.regularFiles == 0) {
        qCDebug(archiveLogC) << "Extracting empty archives seems odd...";
        return QStringList();
    }
    return outcome.written;
}
}  // namespace

std::optional<QStringList> extractSubDir(ArchiveReader* reader,
                                         const QString& subdir,
                                         const QString& target,
                                         const std::stop_token& stop)
{
    return extractSubDirWith(reader, subdir, target, stop, false);
}

std::optional<QStringList> extractDirOver(const QString& archivePath, const QString& target)
{
    if (isEmptyZipFile(archivePath))
        return QStringList();
    ArchiveReader reader(archivePath);
    return extractSubDirWith(&reader, QString(), target, {}, true);
}

std::optional<QStringList> extractDir(const QString& archivePath, const QString& target)
{
    return extractDir(archivePath, QString(), target);
}

std::optional<QStringList> extractDir(const QString& archivePath,
                                      const QString& subdir,
                                      const QString& target,
                                      const std::stop_token& stop,
                                      const std::function<void(const QString&)>& unpacking)
{
    if (isEmptyZipFile(archivePath))
        return QStringList();
    ArchiveReader reader(archivePath);
    return extractSubDirWith(&reader, subdir, target, stop, false, unpacking);
}

bool extractFile(const QString& archivePath, const QString& entryName, const QString& destination)
{
    if (isEmptyZipFile(archivePath))
        return true;
    ArchiveReader reader(archivePath);
    const auto file = reader.goToFile(entryName);
    if (!file)
        return false;
    // Links and special files could point the write anywhere; only plain content is taken.
    if (!file->isFile() || file->isHardLink()) {
        qWarning() << "Refusing to extract" << entryName << "- not a regular file";
        return false;
    }
    const auto diskWriter = ArchiveWriter::createDiskWriter();
    return file->writeFile(diskWriter.get(), destination, QDir(QFileInfo(destination).absolutePath()), false);
}

}  // namespace OvxZip
