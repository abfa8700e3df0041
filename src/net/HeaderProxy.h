#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>

namespace Net {
class Context;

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

    // The context is the one the request runs with.
    virtual QList<HeaderPair> headers(const QNetworkRequest& request, const Context& context) const = 0;

    // A later pair with the same name replaces the earlier value.
    void writeHeaders(QNetworkRequest& request, const Context& context) const
    {
        for (const HeaderPair& header : headers(request, context))
            request.setRawHeader(header.headerName, header.headerValue);
    }
};
}  // namespace Net
