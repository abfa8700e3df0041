#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>

namespace Net {
struct HeaderPair
{
    QByteArray headerName;
    QByteArray headerValue;
};

// A source of extra headers, asked again at every attempt of a request.
class HeaderProxy
{
public:
    HeaderProxy() = default;
    virtual ~HeaderProxy() = default;
    Q_DISABLE_COPY_MOVE(HeaderProxy)

    virtual QList<HeaderPair> headers(const QNetworkRequest& request) const = 0;

    // A later pair with the same name replaces the earlier value.
    void writeHeaders(QNetworkRequest& request) const
    {
        for (const HeaderPair& header : headers(request))
            request.setRawHeader(header.headerName, header.headerValue);
    }
};
}  // namespace Net
