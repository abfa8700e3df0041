/*
 * Builds downloads through the Download factories and adds an ApiHeaderProxy to each before
 * returning it, so the headers are looked up when a request is made.
 */
#include "ApiDownload.h"

#include "net/ApiHeaderProxy.h"

namespace Net::ApiDownload {
Download::Ptr makeCached(const QUrl& url, MetaEntry::Ptr entry, NetRequest::Options options, const QString& expectedMd5)
{
    Download::Ptr download = Download::makeCached(url, std::move(entry), options, expectedMd5);
    download->addHeaderProxy(new ApiHeaderProxy);
    return download;
}

std::pair<Download::Ptr, QByteArray*> makeByteArray(const QUrl& url, NetRequest::Options options, qint64 maxSize)
{
    auto result = Download::makeByteArray(url, options, maxSize);
    result.first->addHeaderProxy(new ApiHeaderProxy);
    return result;
}

Download::Ptr makeFile(const QUrl& url, const QString& path, NetRequest::Options options, DownloadPurpose purpose)
{
    Download::Ptr download = Download::makeFile(url, path, options);
    // Only file downloads take a purpose, which goes on to the host rules; the other two use a
    // default one.
    download->addHeaderProxy(new ApiHeaderProxy(std::move(purpose)));
    return download;
}
}  // namespace Net::ApiDownload
