#pragma once

#include <QTemporaryDir>
#include <memory>

#include "FakeMetaServer.h"
#include "LoopbackHttpServer.h"
#include "MetaTestEnvironment.h"

// A fake metadata server on the loopback interface and a launcher environment over one temporary data
// folder that points at it. Start the server, fill meta() in and publish, then restart() opens the
// environment; each later restart() drops it and opens a new one over the same folder.
class FakeMetaFixture
{
public:
    FakeMetaFixture() : m_meta(&m_http) {}

    bool startServer() { return m_http.start(); }
    void restart()
    {
        m_env.reset();
        m_env = std::make_unique<MetaTestEnvironment>(m_data.path(), m_meta.baseUrl());
    }

    LoopbackHttpServer* http() { return &m_http; }
    FakeMetaServer* meta() { return &m_meta; }
    MetaTestEnvironment* env() const { return m_env.get(); }

private:
    // Declared in reverse order of teardown: the environment goes first, the data folder last.
    QTemporaryDir m_data;
    LoopbackHttpServer m_http;
    FakeMetaServer m_meta;
    std::unique_ptr<MetaTestEnvironment> m_env;
};
