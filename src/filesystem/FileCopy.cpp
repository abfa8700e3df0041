#include "FileCopy.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <filesystem>

#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedFile.h"
#include "filesystem/StdPath.h"
#include "platform/FileClone.h"

namespace fs = std::filesystem;

namespace FS {
copy::copy(const QString& src, const QString& dst, QObject* parent) : QObject(parent), m_src(src), m_dst(dst) {}

copy& copy::setOverwrite(bool overwrite)
{
    m_overwrite = overwrite;
    return *this;
}

bool copy::operator()(const QString& offset, bool dryRun)
{
    m_copied = 0;
    m_failedPaths.clear();

    const QString src = PathCombine(m_src.absolutePath(), offset);
    const QString dst = PathCombine(m_dst.absolutePath(), offset);
    // A folder is made and given its attributes once, not again for each of its files: on a large tree those
    // stats and journalled mode changes cost as much as the copies.
    QSet<QString> preparedFolders;
    m_walker.walk(src, dst, [&](const TreeEntry& entry) { copyOne(src, dst, entry, dryRun, preparedFolders); });
    return m_failedPaths.isEmpty();
}

void copy::copyOne(const QString& srcRoot,
                   const QString& dstRoot,
                   const TreeEntry& entry,
                   bool dryRun,
                   QSet<QString>& preparedFolders)
{
    std::error_code err;
    if (!dryRun) {
        const QString folder = QFileInfo(entry.target).path();
        if (!preparedFolders.contains(folder)) {
            ensureFilePathExists(entry.target);
            copyFolderAttributes(srcRoot, dstRoot, entry.relative);
            preparedFolders.insert(folder);
        }
        const auto options = m_overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
        fs::copy(toStdPath(entry.source), toStdPath(entry.target), options, err);
    }
    if (err) {
        qWarning() << "Failed to copy files:" << systemErrorText(err);
        qDebug() << "Source file:" << entry.source;
        qDebug() << "Destination file:" << entry.target;
        m_failedPaths.append(entry.target);
        emit copyFailed(entry.relative);
        return;
    }
    m_copied++;
    emit fileCopied(entry.relative);
}

bool cloneOrCopyFile(const QString& src, const QString& dst)
{
    std::error_code err;
    if (Platform::cloneOrCopyFile(src, dst, err))
        return true;
    qWarning() << "Failed to copy" << src << "to" << dst << ":" << systemErrorText(err);
    return false;
}
bool copyFileOver(const QString& source, const QString& target, QString* error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = input.errorString();
        return false;
    }
    StagedFile output(target, StagedFile::Sync::BeforeRename);
    if (!output.open(QIODevice::WriteOnly)) {
        *error = output.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0) {
            *error = input.errorString();
            output.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        if (output.write(buffer.constData(), read) != read) {
            *error = output.errorString();
            output.cancelWriting();
            return false;
        }
    }
    if (!output.commit()) {
        *error = output.errorString();
        return false;
    }
    return true;
}
}  // namespace FS
