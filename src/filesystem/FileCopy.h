#pragma once

#include <QDir>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "filesystem/TreeOperation.h"

namespace FS {
// Copies one file or a folder tree, file by file, on the calling thread. Symbolic links are followed
// (their contents are copied), empty folders are not reproduced.
class copy final : public QObject, public TreeOperation<copy>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(copy)
public:
    copy(const QString& src, const QString& dst, QObject* parent = nullptr);

    copy& setOverwrite(bool overwrite);

    qint64 copiedCount() const { return m_copied; }
    QStringList failedPaths() const { return m_failedPaths; }

    using TreeOperation::operator();
    // Copies the part below offset (relative to both roots). False when any file failed.
    bool operator()(const QString& offset, bool dryRun = false);

signals:
    void fileCopied(const QString& relativeName);
    void copyFailed(const QString& relativeName);

private:
    void copyOne(const QString& srcRoot,
                 const QString& dstRoot,
                 const TreeEntry& entry,
                 bool dryRun,
                 QSet<QString>& preparedFolders);

    bool m_overwrite = false;
    QDir m_src;
    QDir m_dst;
    qint64 m_copied = 0;
    QStringList m_failedPaths;
};

// Gives `dst`, which must not exist, the contents of `src` as a file of its own at the least cost: a copy-on-write
// clone where the file system has them, else a copy. An edit of either never reaches the other. False (logged)
// when neither worked.
bool cloneOrCopyFile(const QString& src, const QString& dst);

// Copies `source` in full beside `target`, puts it on disk, and only then gives it the target's place, so a
// failed copy leaves an earlier target as it was. For pool threads: false with the reason in `error`.
bool copyFileOver(const QString& source, const QString& target, QString* error);
}  // namespace FS
