#pragma once

#include <memory>

#include "instances/BaseInstance.h"

// The do-nothing part of every test instance: no update or launch tasks, no environment, no menu. A test
// instance overrides only what its test looks at.
class TestInstanceBase : public BaseInstance
{
public:
    using BaseInstance::BaseInstance;

    void saveNow() override {}
    QString modsRoot() const override { return {}; }
    QSet<QString> traits() const override { return {}; }
    void loadSpecificSettings() override { m_specificSettingsLoaded = true; }
    QList<Task::Ptr> createUpdateTask() override { return {}; }
    shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession>,
                                                    std::shared_ptr<MinecraftTarget>) override
    {
        return nullptr;
    }
    QProcessEnvironment createEnvironment() override { return {}; }
    QProcessEnvironment createLaunchEnvironment() override { return {}; }
    QStringList getLogFileSearchPaths() override { return {}; }
    QString getStatusbarDescription() override { return {}; }
    QString instanceConfigFolder() const override { return instanceRoot(); }
    QMap<QString, QString> getVariables() override { return {}; }
    QString typeName() const override { return "Test"; }
    bool canEdit() const override { return true; }
    bool canExport() const override { return true; }
    void populateLaunchMenu(QMenu*) override {}
    QStringList verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>) override
    {
        return {};
    }
};
