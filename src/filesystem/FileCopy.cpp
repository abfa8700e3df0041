#include "FileCopy.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <atomic>
#include <filesystem>
#include <optional>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedFile.h"
#include "filesystem/StdPath.h"
#include "filesystem/ThreadReadBlock.h"
#include "platform/FileClone.h"
#include "util/MainThreadCheck.h"

namespace fs = std::filesystem;

namespace FS {
copy::copy(const QString& src, const QString& dst, QObject* parent) : QObject(parent), m_src(src), m_dst(dst) {}

copy& copy::setOverwrite(bool overwrite)
{
    m_overwrite = overwrite;
    return *this;
}

copy& copy::copyFilesInParts(PartRunner runner)
{
    m_runParts = std::move(runner);
    return *this;
}

copy& copy::keepInsideSource()
{
    m_keepInside = true;
    return *this;
}

copy& copy::syncCopies(CopiedFilesSync sync)
{
    m_syncs = true;
    m_syncCopies = std::move(sync);
    return *this;
}

bool copy::syncCopied(const QStringList& copiedFiles) const
{
    // A copy in parts puts its thousands of files on disk in parts too.
    return m_syncCopies ? m_syncCopies(copiedFiles) : syncTreeBelow(m_dst.absolutePath(), copiedFiles, m_runParts);
}

bool copy::operator()(const QString& offset, bool dryRun)
{
    MainThreadCheck::warnIfMain("a copy");
    m_copied = 0;
    m_failedPaths.clear();
    m_leftOutPaths.clear();
    m_folderLinks.clear();

    const QString src = PathCombine(m_src.absolutePath(), offset);
    const QString dst = PathCombine(m_dst.absolutePath(), offset);
    QMutex failures;
    // The root itself is what the caller chose to copy. A confined walk serves one thread.
    const auto leavesSource = [&](std::optional<ConfinedWalk>& inside, const TreeEntry& entry) {
        if (!inside || entry.relative.isEmpty() || !inside->path(entry.relative).isEmpty())
            return false;
        qWarning() << "Not copying" << entry.source << "- it lies outside" << src;
        const QMutexLocker lock(&failures);
        m_leftOutPaths.append(entry.relative);
        return true;
    };
    const auto confinedWalk = [&] {
        std::optional<ConfinedWalk> inside;
        if (m_keepInside)
            inside.emplace(src);
        return inside;
    };
    // A folder is made and given its attributes once, not again for each of its files: on a large tree those
    // stats and journalled mode changes cost as much as the copies.
    QSet<QString> preparedFolders;
    std::atomic<qint64> copied = 0;
    QStringList copiedFiles;
    // True when the entry was copied.
    const auto copyOne = [&](const TreeEntry& entry) {
        if (!dryRun) {
            if (const std::optional<QString> error = copyFile(entry)) {
                qWarning() << "Failed to copy files:" << *error;
                qDebug() << "Source file:" << entry.source;
                qDebug() << "Destination file:" << entry.target;
                {
                    const QMutexLocker lock(&failures);
                    m_failedPaths.append(entry.target);
                }
                emit copyFailed(entry.relative);
                return false;
            }
        }
        ++copied;
        emit fileCopied(entry.relative);
        return true;
    };
    const bool listCopies = m_syncs && !dryRun;
    if (!m_runParts || dryRun) {
        std::optional<ConfinedWalk> inside = confinedWalk();
        // Each file as the walk reaches it, so that a matcher that turns everything away stops the copy there.
        m_walker.walk(src, dst, [&](const TreeEntry& entry) {
            if (leavesSource(inside, entry))
                return;
            if (!dryRun)
                prepareFolder(src, dst, entry, preparedFolders);
            if (copyOne(entry) && listCopies)
                copiedFiles.append(entry.target);
        });
    } else {
        QList<TreeEntry> entries;
        QMutex found;
        m_walker.walkInParts(src, dst, m_runParts, [&](TreeWalker::FolderFinds&& finds) {
            std::optional<ConfinedWalk> inside = confinedWalk();
            QList<TreeEntry> kept;
            kept.reserve(finds.kept.size());
            QSet<QString> partFolders;
            for (TreeEntry& entry : finds.kept) {
                if (leavesSource(inside, entry))
                    continue;
                prepareFolder(src, dst, entry, partFolders);
                kept.append(std::move(entry));
            }
            const QMutexLocker lock(&found);
            entries.append(std::move(kept));
            m_folderLinks.append(finds.folderLinks);
        });
        // Parts large enough that handing one over costs little beside its copies.
        constexpr qsizetype filesPerPart = 32;
        m_runParts((entries.size() + filesPerPart - 1) / filesPerPart, [&](qsizetype part) {
            const qsizetype end = std::min(entries.size(), (part + 1) * filesPerPart);
            QStringList partCopies;
            for (qsizetype i = part * filesPerPart; i < end; ++i)
                if (copyOne(entries.at(i)) && listCopies)
                    partCopies.append(entries.at(i).target);
            // Kept together, a part's copies stay folder by folder for the sync.
            const QMutexLocker lock(&failures);
            copiedFiles.append(partCopies);
        });
    }
    m_copied = copied;
    // Side by side, the parts find and fail in no set order.
    m_failedPaths.sort();
    m_leftOutPaths.sort();
    m_folderLinks.sort();
    if (!m_failedPaths.isEmpty())
        return false;
    if (m_syncs && !dryRun && !syncCopied(copiedFiles)) {
        qWarning() << "Could not put the copy of" << src << "on disk";
        return false;
    }
    return true;
}

void copy::prepareFolder(const QString& srcRoot,
                         const QString& dstRoot,
                         const TreeEntry& entry,
                         QSet<QString>& preparedFolders)
{
    const QString folder = QFileInfo(entry.target).path();
    if (preparedFolders.contains(folder))
        return;
    ensureFilePathExists(entry.target);
    copyFolderAttributes(srcRoot, dstRoot, entry.relative);
    preparedFolders.insert(folder);
}

std::optional<QString> copy::copyFile(const TreeEntry& entry) const
{
    std::error_code err;
    // A new file is copied by the system itself (a clone where the file system shares blocks): beside a busy disk
    // a tree of thousands of small files reaches the disk sooner than through the library's copy. One that the
    // end syncs is sent on its way soon where the system takes the hint, so the disk writes while the copy goes on.
    if (!m_overwrite)
        Platform::copyIntoNewFile(entry.source, entry.target, err,
                                  m_syncs ? Platform::CopyWriteback::StartSoon : Platform::CopyWriteback::LeftToSystem);
    else
        fs::copy(toStdPath(entry.source), toStdPath(entry.target), fs::copy_options::overwrite_existing, err);
    if (err)
        return systemErrorText(err);
    return std::nullopt;
}

bool cloneOrCopyFile(const QString& src, const QString& dst)
{
    MainThreadCheck::warnIfMain("a copy of a file");
    std::error_code err;
    if (Platform::cloneOrCopyFile(src, dst, err))
        return true;
    qWarning() << "Failed to copy" << src << "to" << dst << ":" << systemErrorText(err);
    return false;
}
bool copyFileOver(const QString& source, const QString& target, QString* error)
{
    MainThreadCheck::warnIfMain("a copy of a file");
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
    char* const block = ThreadReadBlock::get();
    for (;;) {
        const qint64 read = input.read(block, qint64(ThreadReadBlock::g_size));
        if (read < 0) {
            *error = input.errorString();
            output.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        if (output.write(block, read) != read) {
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

QStringList foldersNaming(const QString& root, const QStringList& files)
{
    const QString top = QDir(root).absolutePath();
    QSet<QString> folders;
    // A tree's files come folder by folder: each folder is worked out once.
    QStringView previous;
    for (const QString& file : files) {
        const QStringView spelled = QStringView(file).left(file.lastIndexOf('/') + 1);
        if (!previous.isNull() && spelled == previous)
            continue;
        previous = spelled;
        // A copy of one file has the file itself for its root: its own folder still names it.
        QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
        folders.insert(folder);
        while (folder != top && folder.startsWith(top + '/')) {
            folder = QFileInfo(folder).path();
            folders.insert(folder);
        }
    }
    QStringList sorted(folders.cbegin(), folders.cend());
    sorted.sort();
    return sorted;
}

bool syncTreeBelow(const QString& root, const QStringList& files, const PartRunner& sideBySide)
{
    return syncFoldersAndFiles(foldersNaming(root, files), files, sideBySide);
}
}  // namespace FS
