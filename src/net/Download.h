#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <utility>

#include "net/ByteArraySink.h"
#include "net/MetaEntry.h"
#include "net/NetRequest.h"

namespace Net {
// An HTTP GET into the download cache, into memory or into a file. The byte array handed out by
// makeByteArray belongs to the request: emptied at each attempt, complete once the request succeeded.
class Download : public NetRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Download)
public:
    using Ptr = shared_qobject_ptr<Download>;

    Download() = default;

    // The cache sink hashes the body with MD5 for the entry anyway; with `expectedMd5` that same pass checks it.
    static Ptr makeCached(const QUrl& url,
                          MetaEntry::Ptr entry,
                          Options options = Option::NoOptions,
                          const QString& expectedMd5 = QString());
    // A body beyond `maxSize` bytes fails the request.
    static std::pair<Ptr, QByteArray*> makeByteArray(const QUrl& url,
                                                     Options options = Option::NoOptions,
                                                     qint64 maxSize = ByteArraySink::defaultMaxSize);
    static Ptr makeFile(const QUrl& url, const QString& path, Options options = Option::NoOptions);

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    static Ptr makeNamed(const QUrl& url, const QString& prefix, Options options);
};
}  // namespace Net
