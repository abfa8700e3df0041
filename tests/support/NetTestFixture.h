#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "LoopbackHttpServer.h"
#include "OfflineApiHosts.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "tasks/DurableWrites.h"
#include "tasks/Task.h"

// A network context whose every answer a test can set; a test adds its host rules to hostRules(). The outside
// APIs start out on a refusing loopback port, so nothing a test forgot to point at a fake leaves the machine.
class TestNetContext : public Net::Context
{
public:
    TestNetContext() { OfflineApiHosts::registerOn(*this); }

    int concurrentDownloads = 0;
    int manualRetries = 1;
    int timeoutSeconds = 60;
    QString agentOverride;
    HttpMetaCache* cache = nullptr;
    Net::RetryPrompt* prompt = nullptr;
    Net::SignInHosts signIn = Net::SignInHosts::builtIn();
    QString clientId;
    QNetworkAccessManager* manager = nullptr;

    int numberOfConcurrentDownloads() const override { return concurrentDownloads; }
    int numberOfManualRetries() const override { return manualRetries; }
    int requestTimeout() const override { return timeoutSeconds; }
    QString userAgentOverride() const override { return agentOverride; }
    HttpMetaCache* metacache() const override { return cache; }
    Net::RetryPrompt* retryPrompt() const override { return prompt; }
    Net::SignInHosts signInHosts() const override { return signIn; }
    QString msaClientId() const override { return clientId; }
    QNetworkAccessManager* network() const override { return manager; }
};

// Starts the task and waits (bounded) until it finished; false on time-out.
inline bool runToEnd(Task* task, int timeoutMs = 10000)
{
    QSignalSpy finished(task, &Task::finished);
    task->start();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}

// What one network test stands on: a loopback server, a network that takes no proxy, a temporary folder and
// a test context over that network, which the test hands to what it builds. Members go in reverse order, so
// the cache saves its index while the folder still exists.
class NetTestFixture
{
public:
    NetTestFixture()
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        m_context.manager = &m_network;
    }
    ~NetTestFixture()
    {
        // The cache's last save lands on the pool before its folder goes.
        m_cache.reset();
        DurableWrites::waitForAll(10000);
    }
    Q_DISABLE_COPY_MOVE(NetTestFixture)

    // False when the server could not listen.
    bool start() { return m_server.start(); }

    LoopbackHttpServer* server() { return &m_server; }
    QNetworkAccessManager* network() { return &m_network; }
    QTemporaryDir* dir() { return &m_dir; }
    TestNetContext* context() { return &m_context; }
    const TestNetContext* context() const { return &m_context; }
    HttpMetaCache* cache() { return m_cache.get(); }

    // A metadata cache with its index at the path (none: kept in memory) that the context hands out.
    HttpMetaCache* useCache(const QString& indexPath = {})
    {
        // A new cache reads what the last one's end wrote.
        m_cache.reset();
        DurableWrites::waitForAll(10000);
        m_cache = std::make_unique<HttpMetaCache>(indexPath);
        m_context.cache = m_cache.get();
        return m_cache.get();
    }

private:
    LoopbackHttpServer m_server;
    QNetworkAccessManager m_network;
    QTemporaryDir m_dir;
    TestNetContext m_context;
    std::unique_ptr<HttpMetaCache> m_cache;
};
