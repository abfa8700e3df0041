#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "CountingRetryPrompt.h"
#include "InstancesLoadedHere.h"
#include "ScopedEnvironment.h"
#include "app/LauncherCore.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/BlockedMod.h"
#include "tasks/DurableWrites.h"

// A private home and data folder, which is the current folder while the test runs, as the core expects. The core
// runs portable, so the sign-in does not claim the launcher's URL scheme with the desktop.
class CoreFolder
{
public:
    CoreFolder()
        : m_environment{{"HOME", m_home.path().toUtf8()},
                        {"XDG_CONFIG_HOME", m_home.filePath("config").toUtf8()},
                        {"XDG_DATA_HOME", m_home.filePath("share").toUtf8()}}
        , m_previous(QDir::currentPath())
    {
        QDir().mkpath(data());
        QDir::setCurrent(data());
    }
    ~CoreFolder()
    {
        // Settings and the cache index are written on the pool; they land before the folder goes.
        DurableWrites::waitForAll(10000);
        QDir::setCurrent(m_previous);
    }
    Q_DISABLE_COPY_MOVE(CoreFolder)

    QString data() const { return m_home.filePath("data"); }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment;
    QString m_previous;
};

// Every start-up step of the core, in the application's order, with nothing to ask the player.
inline std::unique_ptr<LauncherCore> startCore(const QString& data)
{
    auto core = std::make_unique<LauncherCore>(LauncherCore::Folders{data, data, QString(), true});
    core->startReadingAhead();
    core->initSettings(nullptr);
    core->initNetwork(std::make_unique<CountingRetryPrompt>());
    core->initIcons();
    core->initInstances(nullptr, nullptr);
    loadInstancesHere(*core->instances());
    core->initMetaCache();
    core->initTranslations(false);
    core->initServices();
    core->initTools();
    core->updateCapabilities();
    return core;
}
