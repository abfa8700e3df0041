#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "filesystem/StagedBatch.h"

namespace FS {
// Selects entries by their path relative to the root being copied, cloned or linked.
using PathMatcher = std::function<bool(const QString&)>;

// Runs `part(i)` for every i in [0, count), side by side, and returns when all have run: the runner the
// batch syncs take.
using PartRunner = StagedBatch::SideBySide;

// One entry of a walk, mirrored from the source root onto the destination root.
struct TreeEntry
{
    QString source;
    QString target;
    // The path below the source root, '/'-separated; empty when the entry is the root itself.
    QString relative;
};

// Walks a source root for the tree copy, the clone and the link maker, so that all three see the same
// entries and filter them by one rule.
//
// Entries: every file below the root, hidden ones included, in the iterator's order; sub-folders are entered
// but links to folders are not. A root that is not a folder (a file, a link to a file, a missing path), or
// any root when recursion is off, is a single entry with an empty relative path. With a maximum depth
// d >= 0, a file inside more than d folders stands for its ancestor folder with d + 1 components, and each
// such folder is an entry once.
//
// Filter rule: with no matcher every entry is kept. Otherwise the matcher is asked once per entry with the
// entry's relative path (after depth truncation; empty for the root itself), and the entry is kept when the
// answer equals the allow-list flag: an allow-list keeps what the matcher accepts, a deny-list (the
// default) keeps what it rejects. The matcher sees nothing else: no absolute paths, no folders on the way.
class TreeWalker final
{
public:
    using Visitor = std::function<void(const TreeEntry&)>;
    // What a walk in parts found in one folder: the files the filter keeps, and the links to folders it did not
    // enter, relative to the root.
    struct FolderFinds
    {
        QList<TreeEntry> kept;
        QStringList folderLinks;
    };
    using FolderVisitor = std::function<void(FolderFinds&& finds)>;

    void setMatcher(PathMatcher matcher) { m_matcher = std::move(matcher); }
    void setMatcherIsAllowList(bool allowList) { m_allowList = allowList; }
    void setRecursive(bool recursive) { m_recursive = recursive; }
    // Negative: no limit.
    void setMaxDepth(int depth) { m_maxDepth = depth; }
    int maxDepth() const { return m_maxDepth; }

    // True when a walk of root goes through its contents rather than taking the root as one entry.
    bool entersFolder(const QString& root) const;
    bool accepts(const QString& relative) const;

    // Calls keep for each entry the filter keeps and, when given, drop for each one it drops.
    void walk(const QString& sourceRoot,
              const QString& targetRoot,
              const Visitor& keep,
              const Visitor& drop = {}) const;
    // The entries walk() keeps, found side by side: the folders of each depth are listed through `runner`, a
    // folder a part, so `visit`, called with each folder's finds, and the matcher are called from several
    // threads at once. A tree of thousands of files is walked several times faster. With a maximum depth, or
    // a root the walk does not enter, it is walk() with each entry handed over on its own.
    void walkInParts(const QString& sourceRoot,
                     const QString& targetRoot,
                     const PartRunner& runner,
                     const FolderVisitor& visit) const;

private:
    PathMatcher m_matcher;
    bool m_allowList = false;
    bool m_recursive = true;
    int m_maxDepth = -1;
};
}  // namespace FS
