#pragma once

#include <QUrl>

#include "net/Sink.h"

namespace Net {
// Keeps the body in memory; each attempt starts over with an empty output. A body beyond the bound fails the
// request, so a server cannot decide how much memory its answer takes.
class ByteArraySink : public Sink
{
public:
    // API answers, pack manifests and lists among them, take a few MiB.
    static constexpr qint64 defaultMaxSize = qint64(32) << 20;

    explicit ByteArraySink(qint64 maxSize = defaultMaxSize) : m_maxSize(maxSize) {}

    Task::State init(QNetworkRequest& request) override;
    Task::State write(QByteArray& data) override;
    Task::State abort() override;
    Task::State finalize(QNetworkReply& reply) override;
    bool hasLocalData() override { return false; }

    // Valid as long as the sink lives.
    QByteArray* output() { return &m_output; }

private:
    const qint64 m_maxSize;
    QByteArray m_output;
    // Its host is named in the failure; the address of the attempt, which a redirect changes.
    QUrl m_address;
};
}  // namespace Net
