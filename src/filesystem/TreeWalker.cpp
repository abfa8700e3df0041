/*
 * Lists a source tree as entries paired with their mirrored target paths, either in one sequential
 * pass or one depth at a time through a runner. Both ways share the test for entering the root and
 * the filter. A depth limit, a missing runner or a single-entry root sends the walk in parts back
 * to the sequential one.
 */
#include "TreeWalker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <vector>

#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

namespace FS {
bool TreeWalker::entersFolder(const QString& root) const
{
    return m_recursive && QFileInfo(root).isDir();
}

bool TreeWalker::accepts(const QString& relative) const
{
    // A deny-list compares with false, so a matcher's true drops the entry; an allow-list compares
    // with true, so the same answer keeps it.
    return !m_matcher || m_matcher(relative) == m_allowList;
}

void TreeWalker::walk(const QString& sourceRoot,
                      const QString& targetRoot,
                      const Visitor& keep,
                      const Visitor& drop) const
{
    MainThreadCheck::warnIfMain("a walk of a folder");
    const auto offer = [&](const QString& source, const QString& relative) {
        const TreeEntry entry{source, PathCombine(targetRoot, relative), relative};
        if (accepts(relative))
            keep(entry);
        else if (drop)
            drop(entry);
    };

    if (!entersFolder(sourceRoot)) {
        offer(sourceRoot, QString());
        return;
    }

    const QDir root(sourceRoot);
    // Truncated folders stand for every file below them, but are entries only once.
    QSet<QString> truncated;
    // Without the FollowSymlinks flag the iterator does not descend into linked folders, so a
    // cycle of links cannot trap the walk.
    QDirIterator it(sourceRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString relative = root.relativeFilePath(path);
        // With a limit of 1, a/b/c.txt lies inside two folders and is offered as a/b, while
        // a/c.txt keeps its own path.
        if (m_maxDepth >= 0 && pathDepth(relative) > m_maxDepth) {
            relative = pathTruncate(relative, m_maxDepth);
            if (truncated.contains(relative))
                continue;
            truncated.insert(relative);
            offer(root.filePath(relative), relative);
            continue;
        }
        offer(path, relative);
    }
}

void TreeWalker::walkInParts(const QString& sourceRoot,
                             const QString& targetRoot,
                             const PartRunner& runner,
                             const FolderVisitor& visit) const
{
    if (!runner || m_maxDepth >= 0 || !entersFolder(sourceRoot)) {
        walk(sourceRoot, targetRoot, [&visit](const TreeEntry& entry) { visit(FolderFinds{{entry}, {}}); });
        return;
    }
    MainThreadCheck::warnIfMain("a walk of a folder");
    // Relative to the root; a depth's folders are all listed before the next depth's.
    QStringList depth{QString()};
    while (!depth.isEmpty()) {
        // One slot per folder, sized before the runner starts: a part appends to its own slot
        // alone, so parts running at once need no lock.
        std::vector<QStringList> below(std::size_t(depth.size()));
        runner(depth.size(), [&](qsizetype at) {
            const QString& relative = depth.at(at);
            FolderFinds finds;
            QDirIterator it(relative.isEmpty() ? sourceRoot : PathCombine(sourceRoot, relative),
                            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info = it.fileInfo();
                const QString entry = relative.isEmpty() ? info.fileName() : relative + '/' + info.fileName();
                // isDir() follows links, so a link to a folder passes this test and has to be told
                // apart below; queued with the real folders, it would be entered.
                if (!info.isDir()) {
                    if (accepts(entry))
                        finds.kept.append(TreeEntry{path, PathCombine(targetRoot, entry), entry});
                } else if (info.isSymLink()) {
                    finds.folderLinks.append(entry);
                } else {
                    below[std::size_t(at)].append(entry);
                }
            }
            if (!finds.kept.isEmpty() || !finds.folderLinks.isEmpty())
                visit(std::move(finds));
        });
        // The runner has returned, so no part writes to the slots any more. Joining them in slot
        // order keeps the next depth's order independent of which part ended first.
        QStringList next;
        for (QStringList& folders : below)
            next.append(std::move(folders));
        depth = std::move(next);
    }
}
}  // namespace FS
