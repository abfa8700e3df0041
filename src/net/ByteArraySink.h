#pragma once

#include "net/Sink.h"

namespace Net {
// Keeps the body in memory; each attempt starts over with an empty output.
class ByteArraySink : public Sink
{
public:
    ByteArraySink() = default;

    Task::State init(QNetworkRequest& request) override;
    Task::State write(QByteArray& data) override;
    Task::State abort() override;
    Task::State finalize(QNetworkReply& reply) override;
    bool hasLocalData() override { return false; }

    // Valid as long as the sink lives.
    QByteArray* output() { return &m_output; }

private:
    QByteArray m_output;
};
}  // namespace Net
