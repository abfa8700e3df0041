/*
 * Walks an instance folder depth first and gathers the files for an export. collect() resolves the
 * root and derives the instances folder from it, walkExportFolder() goes through the subfolders
 * and then the files of a folder, and linkMayBeFollowed() judges the symbolic links on the way.
 * One ExportWalk is shared by the whole recursion: its chain grows on entry and shrinks on return,
 * so it names just the current folder and those above it.
 */
#include "InstanceExportFiles.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

#include "filesystem/ConfinedPath.h"

namespace InstanceExportFiles {
namespace {
struct ExportWalk
{
    QString instancesFolder;
    QDir root;
    // Refers to the caller's function, so a walk must not outlive the collect() call.
    const std::function<bool(const QFileInfo&)>& exclude;
    QList<QFileInfo>* files;
    // Canonical paths of the folders being walked, outermost first.
    QStringList chain;
};

bool linkMayBeFollowed(const ExportWalk& walk, const QFileInfo& entry)
{
    if (!entry.isSymLink())
        return true;
    // Empty for a link whose target does not exist, so such a link is skipped too.
    const QString target = entry.canonicalFilePath();
    if (target.isEmpty() || !isLinkTargetAllowed(walk.instancesFolder, target)) {
        qDebug() << "Not following link" << walk.root.relativeFilePath(entry.filePath()) << "out of the instances";
        return false;
    }
    // Two links side by side to one folder are both walked; only a target still open in the chain
    // would recurse without end.
    if (entry.isDir() && walk.chain.contains(target)) {
        qDebug() << "Not following link" << walk.root.relativeFilePath(entry.filePath()) << "back into itself";
        return false;
    }
    return true;
}

void walkExportFolder(ExportWalk& walk, const QString& folderPath, const QString& canonicalFolder)
{
    walk.chain.append(canonicalFolder);
    const QDir folder(folderPath);
    const auto subFolders = folder.entryInfoList(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& sub : subFolders) {
        if (linkMayBeFollowed(walk, sub))
            walkExportFolder(walk, sub.filePath(), sub.canonicalFilePath());
    }
    const auto entries = folder.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : entries) {
        if (!linkMayBeFollowed(walk, file))
            continue;
        if (walk.exclude && walk.exclude(file)) {
            qDebug() << "Skipping file" << walk.root.relativeFilePath(file.filePath());
            continue;
        }
        walk.files->append(file);
    }
    walk.chain.removeLast();
}
}  // namespace

bool isLinkTargetAllowed(const QString& canonicalInstancesFolder, const QString& canonicalTarget)
{
    if (!FS::ConfinedPath::isBelow(canonicalInstancesFolder, canonicalTarget))
        return false;
    // Below an instance's root, not the root itself.
    const QString inside = canonicalTarget.mid(canonicalInstancesFolder.size() + 1);
    // With the folder /data/inst, the target /data/inst/a/mods leaves "a/mods" and is allowed,
    // while /data/inst/a leaves "a" and is refused.
    return inside.contains('/');
}

bool collect(const QString& instanceRoot, const std::function<bool(const QFileInfo&)>& exclude, QList<QFileInfo>* files)
{
    const QFileInfo rootInfo(instanceRoot);
    if (!rootInfo.isDir())
        return false;
    const QString canonicalRoot = rootInfo.canonicalFilePath();
    ExportWalk walk{QFileInfo(canonicalRoot).absolutePath(), QDir(instanceRoot), exclude, files, {}};
    walkExportFolder(walk, instanceRoot, canonicalRoot);
    return true;
}
}  // namespace InstanceExportFiles
