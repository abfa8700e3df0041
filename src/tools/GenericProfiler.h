#pragma once

#include "tools/BaseProfiler.h"
#include "tools/BaseProfilerFactory.h"

// Starts nothing: it tells the player the game's process id so any profiler can attach while the launch waits.
class GenericProfiler final : public BaseProfiler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GenericProfiler)
public:
    using BaseProfiler::BaseProfiler;
    ~GenericProfiler() override = default;

protected:
    void beginProfilingImpl(LaunchTask* process) override;
};

class GenericProfilerFactory final : public BaseProfilerFactory
{
public:
    QString name() const override { return "Generic"; }
    void registerSettings(SettingsObject*) override {}
    BaseExternalTool* createTool(BaseInstance* instance, QObject* parent = nullptr) override;
    bool check(QString*) override { return true; }
    bool check(const QString&, QString*) override { return true; }
};
