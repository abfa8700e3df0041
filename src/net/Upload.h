#pragma once

#include <QByteArray>
#include <QUrl>
#include <utility>

#include "net/NetRequest.h"

namespace Net {
// An HTTP POST of a byte array; the answer is kept in memory. Without a Content-Type from a header proxy
// the body is sent as JSON.
class Upload : public NetRequest
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Upload)
public:
    using Ptr = shared_qobject_ptr<Upload>;

    Upload() = default;

    static std::pair<Ptr, QByteArray*> makeByteArray(const QUrl& url, const QByteArray& data);

protected:
    QNetworkReply* getReply(QNetworkRequest& request) override;

private:
    QByteArray m_data;
};
}  // namespace Net
