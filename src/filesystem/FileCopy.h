#pragma once

#include <QDir>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

#include "filesystem/TreeOperation.h"

namespace FS {
// Copies one file or a folder tree, file by file, on the calling thread unless given a runner of parts.
// Links to files are followed (their contents are copied), links to folders are not entered, links that lead
// nowhere are passed by, empty folders are not reproduced. A file copies with its permissions, not its times,
// shared with its source where the file system clones. A pipe or device is passed by; a link to one fails the
// copy, unread.
class copy final : public QObject, public TreeOperation<copy>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(copy)
public:
    using PartRunner = FS::PartRunner;
    // Puts the copied files, and the folders that name them, on disk; false when one could not be.
    using CopiedFilesSync = std::function<bool(const QStringList& copiedFiles)>;

    copy(const QString& src, const QString& dst, QObject* parent = nullptr);

    copy& setOverwrite(bool overwrite);
    // Walks the tree, copies its files and puts them on disk in parts through `runner`: a tree of thousands of
    // small files copies several times faster side by side. The walk lists every file and makes its folders
    // before the first is copied; the matcher is asked during the walk only. The matcher and the signals are
    // called from the parts' threads.
    copy& copyFilesInParts(PartRunner runner);
    // Copies only what really lies inside the source tree: a file reached through a link that leads out of it
    // is left out and named by leftOutPaths(). For trees from outside, whose links may lead to any of the
    // player's files.
    copy& keepInsideSource();
    // Puts what was copied on disk before the copy answers, for copies that something relies on next (a name
    // given to them, or the source removed): a copy left in the page cache by a crash is a tree of empty files.
    // The plain sync puts the files' data and the names below the destination there (syncTreeBelow). A failed
    // sync fails the copy. `sync` replaces the plain one, so a test can see when it runs.
    copy& syncCopies(CopiedFilesSync sync = {});

    qint64 copiedCount() const { return m_copied; }
    QStringList failedPaths() const { return m_failedPaths; }
    // Relative to the source root, '/'-separated, sorted.
    QStringList leftOutPaths() const { return m_leftOutPaths; }
    // The links to folders that a copy in parts passed by without entering, as leftOutPaths() names them. A
    // copy one by one does not look for them.
    QStringList folderLinksPassed() const { return m_folderLinks; }

    using TreeOperation::operator();
    // Copies the part below offset (relative to both roots). False when any file failed.
    bool operator()(const QString& offset, bool dryRun = false);

signals:
    void fileCopied(const QString& relativeName);
    void copyFailed(const QString& relativeName);

private:
    // Makes the entry's folder and gives it its attributes, once per folder.
    void prepareFolder(const QString& srcRoot,
                       const QString& dstRoot,
                       const TreeEntry& entry,
                       QSet<QString>& preparedFolders);
    // Why the file could not be copied, or nothing.
    std::optional<QString> copyFile(const TreeEntry& entry) const;
    bool syncCopied(const QStringList& copiedFiles) const;

    bool m_overwrite = false;
    bool m_keepInside = false;
    bool m_syncs = false;
    CopiedFilesSync m_syncCopies;
    PartRunner m_runParts;
    QDir m_src;
    QDir m_dst;
    qint64 m_copied = 0;
    QStringList m_failedPaths;
    QStringList m_leftOutPaths;
    QStringList m_folderLinks;
};

// Gives `dst`, which must not exist, the contents of `src` as a file of its own at the least cost: a copy-on-write
// clone where the file system has them, else a copy. An edit of either never reaches the other. False (logged)
// when neither worked.
bool cloneOrCopyFile(const QString& src, const QString& dst);

// Copies `source` in full beside `target`, puts it on disk, and only then gives it the target's place, so a
// failed copy leaves an earlier target as it was. For pool threads: false with the reason in `error`.
bool copyFileOver(const QString& source, const QString& target, QString* error);

// The folders that hold the names leading from `root` down to each of `files`: each file's own folder and every
// folder above it up to `root` itself; a copy below `root` is whole after a crash only with them on disk. Sorted.
QStringList foldersNaming(const QString& root, const QStringList& files);
// Puts `files`, written below `root`, on disk with the names that lead to them (foldersNaming), looking at and
// syncing them in parts through `sideBySide` when given.
bool syncTreeBelow(const QString& root, const QStringList& files, const PartRunner& sideBySide = {});
}  // namespace FS
