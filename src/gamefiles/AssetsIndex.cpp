/*
 * Turns the objects of an asset index into paths, presence checks and download requests. The hash
 * is the key to it all: the relative path is built from it, and the local path and the address are
 * both built on that path. A presence check compares file kind and size without reading the
 * content; the hash is verified when an object is downloaded. The index's job gathers one request
 * per distinct hash.
 */
#include "AssetsIndex.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include "filesystem/PathUtils.h"
#include "net/ApiDownload.h"
#include "net/ChecksumValidator.h"

QString AssetObject::getRelPath() const
{
    // A hash "ab12..." gives "ab/ab12...": the folder name repeats the first two characters, it
    // does not remove them.
    return hash.left(2) + '/' + hash;
}

QString AssetObject::getLocalPath() const
{
    return "assets/objects/" + getRelPath();
}

QUrl AssetObject::getUrl(const QString& objectBaseUrl) const
{
    return QUrl(objectBaseUrl + getRelPath(), QUrl::TolerantMode);
}

namespace {
// Whether a file of these facts holds an object of `size` bytes (any size when it is negative).
bool holdsObject(const std::optional<Platform::FileFacts>& facts, qint64 size)
{
    // With size 10, a 4-byte leftover counts as absent and is fetched again; with size -1 it
    // counts as present.
    return facts && facts->kind == Platform::FileFacts::Kind::Regular && (size < 0 || facts->size == size);
}
}  // namespace

bool AssetObject::isPresent() const
{
    return holdsObject(Platform::fileFacts(getLocalPath()), size);
}

bool AssetObject::isPresentIn(const Platform::FolderFacts& objects) const
{
    // The path is relative to the open folder, so it must not carry the "assets/objects/" prefix.
    return holdsObject(objects.of(QFile::encodeName(getRelPath()).constData()), size);
}

Net::NetRequest::Ptr AssetObject::getDownloadAction(const QString& objectBaseUrl) const
{
    return isPresent() ? nullptr : makeDownloadAction(objectBaseUrl);
}

Net::NetRequest::Ptr AssetObject::makeDownloadAction(const QString& objectBaseUrl) const
{
    auto download = Net::ApiDownload::makeFile(getUrl(objectBaseUrl), getLocalPath());
    if (!hash.isEmpty())
        download->addValidator(new Net::ChecksumValidator(QCryptographicHash::Sha1, hash));
    // The job knows the byte count before any transfer starts.
    if (size >= 0)
        download->setProgress(download->getProgressValue(), size);
    return download;
}

NetJob::Ptr AssetsIndex::getDownloadJob(const QString& objectBaseUrl,
                                        const Net::Context& network,
                                        Presence presence) const
{
    auto job = makeShared<NetJob>(tr("Assets for %1").arg(id), network);
    // Paths that share a hash share one object file, so it is fetched once.
    QSet<QString> queued;
    for (const AssetObject& object : objects) {
        if (queued.contains(object.hash))
            continue;
        const Net::NetRequest::Ptr download = presence == Presence::Check ? object.getDownloadAction(objectBaseUrl)
                                                                          : object.makeDownloadAction(objectBaseUrl);
        if (download) {
            job->addNetAction(download);
            // Recorded only once a request exists, so under Check a present object is looked at
            // again for each path sharing its hash.
            queued.insert(object.hash);
        }
    }
    // Callers must test for null before they start the job.
    return job->size() > 0 ? job : nullptr;
}
