#pragma once

#include "net/HeaderProxy.h"

namespace Net {
// The same fixed headers on every attempt, whatever the address.
class RawHeaderProxy : public HeaderProxy
{
public:
    explicit RawHeaderProxy(QList<HeaderPair> headers) : m_headers(std::move(headers)) {}

    QList<HeaderPair> headers(const QNetworkRequest&, const Context&) const override { return m_headers; }

private:
    QList<HeaderPair> m_headers;
};
}  // namespace Net
