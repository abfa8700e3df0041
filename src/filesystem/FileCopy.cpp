#include "FileCopy.h"

#include <QDebug>
#include <QDirIterator>
#include <filesystem>

#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StdPath.h"

namespace fs = std::filesystem;

namespace FS {
copy::copy(const QString& src, const QString& dst, QObject* parent) : QObject(parent), m_src(src), m_dst(dst) {}

copy& copy::setOverwrite(bool overwrite)
{
    m_overwrite = overwrite;
    return *this;
}

copy& copy::setMatcher(PathMatcher matcher)
{
    m_matcher = std::move(matcher);
    return *this;
}

copy& copy::setMatcherIsAllowList(bool allowList)
{
    m_allowList = allowList;
    return *this;
}

bool copy::operator()(const QString& offset, bool dryRun)
{
    m_copied = 0;
    m_failedPaths.clear();

    const QString src = PathCombine(m_src.absolutePath(), offset);
    const QString dst = PathCombine(m_dst.absolutePath(), offset);

    QDirIterator it(src, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir srcDir(src);
    while (it.hasNext()) {
        const QString path = it.next();
        copyOne(src, dst, path, srcDir.relativeFilePath(path), dryRun);
    }

    std::error_code err;
    if (!fs::is_directory(fs::status(toStdPath(src), err)))
        copyOne(src, dst, src, QString(), dryRun);

    return m_failedPaths.isEmpty();
}

void copy::copyOne(const QString& srcRoot,
                   const QString& dstRoot,
                   const QString& path,
                   const QString& relative,
                   bool dryRun)
{
    if (m_matcher && m_matcher(relative) != m_allowList)
        return;

    const QString target = PathCombine(dstRoot, relative);
    std::error_code err;
    if (!dryRun) {
        ensureFilePathExists(target);
        copyFolderAttributes(srcRoot, dstRoot, relative);
        const auto options = m_overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
        fs::copy(toStdPath(path), toStdPath(target), options, err);
    }
    if (err) {
        qWarning() << "Failed to copy files:" << systemErrorText(err);
        qDebug() << "Source file:" << path;
        qDebug() << "Destination file:" << target;
        m_failedPaths.append(target);
        emit copyFailed(relative);
        return;
    }
    m_copied++;
    emit fileCopied(relative);
}
}  // namespace FS
