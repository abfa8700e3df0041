#pragma once

#include <QDir>
#include <memory>

#include "instances/BaseInstance.h"
#include "settings/INISettingsObject.h"

// A game-like instance over a folder for dialog tests: its game folder is "minecraft" and its traits are
// whatever the test gives it.
class TestGameInstance final : public BaseInstance
{
public:
    TestGameInstance(SettingsObject* globalSettings, const QString& rootDir, QSet<QString> traits = {})
        : BaseInstance(globalSettings,
                       std::make_unique<INISettingsObject>(QDir(rootDir).filePath("instance.cfg")),
                       rootDir)
        , m_traits(std::move(traits))
    {}

    void saveNow() override {}
    QString gameRoot() const override { return QDir(instanceRoot()).filePath("minecraft"); }
    QString modsRoot() const override { return QDir(gameRoot()).filePath("mods"); }
    QSet<QString> traits() const override { return m_traits; }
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

private:
    QSet<QString> m_traits;
};
