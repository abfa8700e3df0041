#pragma once

#include "tools/BaseProfiler.h"
#include "tools/BaseProfilerFactory.h"

// Attaches JProfiler's agent to the game process and lets the game go on once its attach program runs.
class JProfiler final : public BaseProfiler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JProfiler)
public:
    using BaseProfiler::BaseProfiler;
    ~JProfiler() override = default;

protected:
    void beginProfilingImpl(LaunchTask* process) override;

private:
    int m_listeningPort = 0;
};

class JProfilerFactory final : public BaseProfilerFactory
{
public:
    QString name() const override { return "JProfiler"; }
    void registerSettings(SettingsObject* settings) override;
    BaseExternalTool* createTool(BaseInstance* instance, QObject* parent = nullptr) override;
    bool check(QString* error) override;
    QString configuredPath() const override;
    // The folder of a JProfiler install.
    bool check(const QString& path, QString* error) override;
};
