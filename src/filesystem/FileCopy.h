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
// Links to files are followed (their contents are copied), links to folders are not entered, empty folders are
// not reproduced.
class copy final : public QObject, public TreeOperation<copy>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(copy)
public:
    // Runs `part(i)` for every i in [0, count), side by side, and returns when all have run.
    using PartRunner = std::function<void(qsizetype count, const std::function<void(qsizetype)>& part)>;
    // Puts the copied files, and the folders that name them, on disk; false when one could not be.
    using CopiedFilesSync = std::function<bool(const QStringList& copiedFiles)>;

    copy(const QString& src, const QString& dst, QObject* parent = nullptr);

    copy& setOverwrite(bool overwrite);
    // Copies the files of the tree in parts through `runner`, once the walk has listed them and made their
    // folders: a tree of thousands of small files copies several times faster side by side. The matcher is
    // asked during the walk only, and the signals come from the parts' threads.
    copy& copyFilesInParts(PartRunner runner);
    // Copies only what really lies inside the source tree: a file reached through a link that leads out of it
    // (or nowhere) is left out and named by leftOutPaths(). For trees from outside, whose links may lead to
    // any of the player's files.
    copy& keepInsideSource();
    // Puts what was copied on disk before the copy answers, for copies that something relies on next (a name
    // given to them, or the source removed): a copy left in the page cache by a crash is a tree of empty files.
    // The plain sync puts the files' data and the names below the destination there (syncTreeBelow). A failed
    // sync fails the copy. `sync` replaces the plain one, so a test can see when it runs.
    copy& syncCopies(CopiedFilesSync sync = {});

    qint64 copiedCount() const { return m_copied; }
    QStringList failedPaths() const { return m_failedPaths; }
    // Relative to the source root, '/'-separated.
    QStringList leftOutPaths() const { return m_leftOutPaths; }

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

    bool m_overwrite = false;
    bool m_keepInside = false;
    CopiedFilesSync m_syncCopies;
    PartRunner m_runParts;
    QDir m_src;
    QDir m_dst;
    qint64 m_copied = 0;
    QStringList m_failedPaths;
    QStringList m_leftOutPaths;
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
// Puts `files`, written below `root`, on disk with the names that lead to them (foldersNaming).
bool syncTreeBelow(const QString& root, const QStringList& files);
}  // namespace FS
