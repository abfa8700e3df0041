/*
 * Builds HTTP GET requests and gives each the sink that decides where its body goes: the cache,
 * memory or a file. The factories share one path that sets the log category, address, name and
 * options before the sink is attached.
 */
#include "Download.h"

#include <QNetworkAccessManager>

#include "base/LoggingCategories.h"
#include "net/ByteArraySink.h"
#include "net/ChecksumValidator.h"
#include "net/FileSink.h"
#include "net/MetaCacheSink.h"

namespace Net {
Download::Ptr Download::makeNamed(const QUrl& url, const QString& prefix, Options options)
{
    Ptr download(new Download);
    download->setLogCategory(&taskDownloadLogC);
    download->setUrl(url);
    // User info is cut from the name, so a password in the address does not show wherever the name
    // does.
    download->setObjectName(prefix + url.toString(QUrl::RemoveUserInfo));
    download->setOptions(options);
    return download;
}

Download::Ptr Download::makeCached(const QUrl& url, MetaEntry::Ptr entry, Options options, const QString& expectedMd5)
{
    Ptr download = makeNamed(url, "CACHE:", options);
    auto* md5 = new ChecksumValidator(QCryptographicHash::Md5, expectedMd5);
    download->setSink(new MetaCacheSink(std::move(entry), md5, options));
    return download;
}

std::pair<Download::Ptr, QByteArray*> Download::makeByteArray(const QUrl& url, Options options, qint64 maxSize)
{
    Ptr download = makeNamed(url, "BYTES:", options);
    auto* sink = new ByteArraySink(maxSize);
    download->setSink(sink);
    // The pointer leads into the sink's own array, so the caller must keep the request alive while
    // reading it.
    return {download, sink->output()};
}

Download::Ptr Download::makeFile(const QUrl& url, const QString& path, Options options)
{
    Ptr download = makeNamed(url, "FILE:", options);
    download->setSink(new FileSink(path));
    return download;
}

QNetworkReply* Download::getReply(QNetworkRequest& request)
{
    // The request is already failed when null is returned.
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    return network()->get(request);
}
}  // namespace Net
