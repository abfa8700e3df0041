#pragma once

#include "tools/BaseProfiler.h"
#include "tools/BaseProfilerFactory.h"

// Opens VisualVM on the game process and lets the game go on once VisualVM runs.
class JVisualVM final : public BaseProfiler
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JVisualVM)
public:
    using BaseProfiler::BaseProfiler;
    ~JVisualVM() override = default;

protected:
    void beginProfilingImpl(LaunchTask* process) override;
};

class JVisualVMFactory final : public BaseProfilerFactory
{
public:
    QString name() const override { return "VisualVM"; }
    void registerSettings(SettingsObject* settings) override;
    BaseExternalTool* createTool(BaseInstance* instance, QObject* parent = nullptr) override;
    bool check(QString* error) override;
    QString configuredPath() const override;
    // The VisualVM program itself.
    bool check(const QString& path, QString* error) override;
};
