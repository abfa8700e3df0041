#include "TreeWalker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

namespace FS {
bool TreeWalker::entersFolder(const QString& root) const
{
    return m_recursive && QFileInfo(root).isDir();
}

bool TreeWalker::accepts(const QString& relative) const
{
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
    QDirIterator it(sourceRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString relative = root.relativeFilePath(path);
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
}  // namespace FS
