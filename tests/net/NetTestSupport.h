/*
 * Gives network tests a context made of plain fields and a helper that runs one task to its end.
 * The overrides read their field at the time of the call, so a test can change a setting up to the
 * moment the code under test asks for it.
 */
#pragma once

#include <QSignalSpy>

#include "net/NetContext.h"
#include "tasks/Task.h"

// A network context whose every answer a test can set.
class TestNetContext : public Net::Context
{
public:
    // 0 stands for no setting; NetJob then runs six at once.
    int concurrentDownloads = 0;
    int manualRetries = 1;
    int timeoutSeconds = 60;
    QString agentOverride;
    QString flameKey;
    QString modrinthToken;
    // Taken from the current context once, when this object is made.
    Net::ApiHosts hosts = Net::Context::current().apiHosts();
    HttpMetaCache* cache = nullptr;
    // Not owned, so it must outlive its use by a job; null means there is nobody to ask.
    Net::RetryPrompt* prompt = nullptr;

    int numberOfConcurrentDownloads() const override { return concurrentDownloads; }
    int numberOfManualRetries() const override { return manualRetries; }
    int requestTimeout() const override { return timeoutSeconds; }
    QString userAgentOverride() const override { return agentOverride; }
    QString curseForgeApiKey() const override { return flameKey; }
    QString modrinthApiToken() const override { return modrinthToken; }
    Net::ApiHosts apiHosts() const override { return hosts; }
    HttpMetaCache* metacache() const override { return cache; }
    Net::RetryPrompt* retryPrompt() const override { return prompt; }
};

// Starts the task and waits (bounded) until it finished; false on time-out.
inline bool runToEnd(Task* task, int timeoutMs = 10000)
{
    // The spy has to exist before start(), as a task may finish inside it. wait() only notices
    // later signals, so without the check for an earlier one such a task would look like a
    // time-out.
    QSignalSpy finished(task, &Task::finished);
    task->start();
    return !finished.isEmpty() || finished.wait(timeoutMs);
}
