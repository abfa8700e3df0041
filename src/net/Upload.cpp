/*
 * Builds a POST whose answer goes to an in-memory sink. The body stays in the object and is sent
 * from getReply(), which fetches with a plain GET instead once a redirect asks for that.
 */
#include "Upload.h"

#include <QNetworkAccessManager>

#include "net/ByteArraySink.h"

namespace Net {
std::pair<Upload::Ptr, QByteArray*> Upload::makeByteArray(const QUrl& url, const QByteArray& data)
{
    Ptr upload(new Upload);
    upload->setUrl(url);
    // QByteArray shares its data until one side changes it, so keeping the body here does not
    // duplicate the bytes.
    upload->m_data = data;
    auto* sink = new ByteArraySink;
    upload->setSink(sink);
    return {upload, sink->output()};
}

QNetworkReply* Upload::getReply(QNetworkRequest& request)
{
    if (!network()) {
        failWithoutReply(tr("No network access for %1").arg(url().host()));
        return nullptr;
    }
    // A 303 answer points at the result, which is fetched, not posted to.
    if (redirectedToGet())
        return network()->get(request);
    if (!request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return network()->post(request, m_data);
}
}  // namespace Net
