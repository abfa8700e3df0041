#include "ArchiveDownloadTask.h"

#include <QDir>

#include "archive/ArchiveReader.h"
#include "archive/ExtractZipTask.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "net/Download.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"

namespace Java {

namespace {
// Names as the extractor places them: "./jdk/bin" and "jdk\bin" both land below "jdk". A refused name keeps
// its form, and the extraction refuses it.
QStringList placedNames(const QStringList& names)
{
    QStringList placed;
    placed.reserve(names.size());
    for (const QString& name : names)
        placed << FS::ConfinedPath::cleanedRelative(name).value_or(name);
    return placed;
}

// What the extraction needs to know of an archive: the folder to drop, or why it cannot be unpacked.
struct ArchiveListing
{
    QString prefix;
    QString failure;
};

ArchiveListing listArchive(const QString& archivePath)
{
    OvxZip::ArchiveReader reader(archivePath);
    if (!reader.collectFiles(true))
        return {{}, ArchiveDownloadTask::tr("Unable to open supplied zip file.")};
    const QStringList files = reader.getFiles();
    if (files.isEmpty())
        return {{}, ArchiveDownloadTask::tr("No files were found in the supplied zip file.")};
    // The second walk adds the folder entries to the files.
    if (!reader.collectFiles(false))
        return {{}, ArchiveDownloadTask::tr("Unable to open supplied zip file.")};
    return {sharedTopFolder(reader.getFiles(), files), {}};
}
}  // namespace

QString sharedTopFolder(const QStringList& entryNames, const QStringList& fileNames)
{
    const QStringList files = placedNames(fileNames);
    if (files.isEmpty())
        return {};
    const QString top = files.first().section('/', 0, 0);
    if (top.isEmpty() || top == "." || top == "..")
        return {};
    const QString prefix = top + "/";
    // Every file must lie inside the folder: a file of that name at the top is no folder to drop.
    for (const QString& name : files)
        if (!name.startsWith(prefix))
            return {};
    // An entry for the archive's own root ("./") holds nothing beside the folder.
    for (const QString& name : placedNames(entryNames))
        if (!name.isEmpty() && name != top && !name.startsWith(prefix))
            return {};
    return prefix;
}

void ArchiveDownloadTask::startDownload()
{
    const Net::Context& context = m_net;
    if (!context.network() || !context.metacache()) {
        emitFailed(tr("Java cannot be downloaded: no network access is set up"));
        return;
    }
    MetaEntry::Ptr entry = context.metacache()->revalidationEntry("java", m_url.fileName(QUrl::FullyDecoded));
    // Fetched unconditionally: a not-modified answer would skip the checksum of this download.
    entry->setETag({});
    entry->setRemoteChangedTimestamp({});
    auto download = Net::Download::makeCached(m_url, entry);
    download->addValidator(makeChecksumValidator());
    auto job = makeShared<NetJob>("JRE::DownloadJava", context);
    job->addNetAction(download);
    runInner(job, [this, entry] { extract(entry->getFullPath()); });
}

void ArchiveDownloadTask::extract(const QString& archivePath)
{
    setStatus(tr("Extracting Java"));
    // Listing a packed runtime unpacks all of it, so it runs on the runtimes' queue.
    auto prefix = std::make_shared<QString>();
    runStep(
        [archivePath, prefix](const std::stop_token&) {
            const ArchiveListing listing = listArchive(archivePath);
            *prefix = listing.prefix;
            return RuntimeStepEnd{false, listing.failure};
        },
        [this, archivePath, prefix] {
            runInner(makeShared<OvxZip::ExtractZipTask>(archivePath, QDir(stagingPath()), *prefix),
                     [this] { putOnDisk(); });
        });
}

void ArchiveDownloadTask::putOnDisk()
{
    // Unpacked files are not synced one by one: one sync of their file system before the move into place.
    runStep(
        [root = stagingPath()](const std::stop_token&) {
            return FS::syncFileSystemOf(root) ? RuntimeStepEnd{}
                                              : RuntimeStepEnd{false, tr("Could not put the unpacked Java on disk")};
        },
        [this] { install(); });
}
}  // namespace Java
