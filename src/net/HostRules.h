#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include "net/DownloadPurpose.h"
#include "net/HeaderProxy.h"

namespace Net {
// Which origins may receive which extra headers. An origin is a scheme, host and port: two servers on one
// host but different ports are different origins, and so are http and https.
struct HostRule
{
    struct Header
    {
        QByteArray name;
        // Asked at every attempt, so a changed setting counts at once; an empty value sends nothing.
        std::function<QByteArray(const DownloadPurpose&)> value;
        // A key or token: sent only over https or to this machine.
        bool secret = true;
    };

    // Addresses whose origin receives the headers; their paths are ignored.
    QList<QUrl> origins;
    QList<Header> headers;
};

// The host rules the launcher's download sources register, asked for the headers of every attempt of a request.
class HostRules final
{
public:
    // Origins without a host are dropped: they would match nothing but a local file.
    void add(const HostRule& rule);
    bool isEmpty() const { return m_rules.isEmpty(); }

    // The headers of every rule naming the URL's origin, in the order the rules were added.
    QList<HeaderPair> headersFor(const QUrl& url, const DownloadPurpose& purpose = {}) const;

private:
    struct Origin
    {
        QString scheme;
        QString host;
        int port = -1;

        static Origin of(const QUrl& url);
        bool operator==(const Origin& other) const = default;
    };
    struct Entry
    {
        QList<Origin> origins;
        QList<HostRule::Header> headers;
    };
    QList<Entry> m_rules;
};
}  // namespace Net
