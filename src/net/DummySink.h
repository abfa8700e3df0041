#pragma once

#include "net/Sink.h"

namespace Net {
// Throws the body away, for requests whose answer does not matter.
class DummySink : public Sink
{
public:
    Task::State init(QNetworkRequest&) override { return Task::State::Running; }
    Task::State write(QByteArray&) override { return Task::State::Running; }
    Task::State abort() override { return Task::State::Failed; }
    Task::State finalize(QNetworkReply&) override { return Task::State::Succeeded; }
    bool hasLocalData() override { return false; }
};
}  // namespace Net
