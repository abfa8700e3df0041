#pragma once

#include <QDir>
#include <QObject>
#include <QStringList>
#include <functional>

namespace FS {
// Selects files by their path relative to the root being copied, cloned or linked.
using PathMatcher = std::function<bool(const QString&)>;

// Copies one file or a folder tree, file by file, on the calling thread. Symbolic links are followed
// (their contents are copied), empty folders are not reproduced.
class copy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(copy)
public:
    copy(const QString& src, const QString& dst, QObject* parent = nullptr);

    copy& setOverwrite(bool overwrite);
    copy& setMatcher(PathMatcher matcher);
    copy& setMatcherIsAllowList(bool allowList);

    qint64 copiedCount() const { return m_copied; }
    QStringList failedPaths() const { return m_failedPaths; }

    // Copies the part below offset (relative to both roots). False when any file failed.
    bool operator()(const QString& offset, bool dryRun = false);
    bool operator()(bool dryRun = false) { return operator()(QString(), dryRun); }
    // Keeps a literal offset from converting to the dry-run flag.
    bool operator()(const char* offset, bool dryRun = false) { return operator()(QString::fromUtf8(offset), dryRun); }

signals:
    void fileCopied(const QString& relativeName);
    void copyFailed(const QString& relativeName);

private:
    void copyOne(const QString& srcRoot,
                 const QString& dstRoot,
                 const QString& path,
                 const QString& relative,
                 bool dryRun);

    PathMatcher m_matcher;
    bool m_allowList = false;
    bool m_overwrite = false;
    QDir m_src;
    QDir m_dst;
    qint64 m_copied = 0;
    QStringList m_failedPaths;
};
}  // namespace FS
