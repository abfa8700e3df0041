#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "GameCreationFixture.h"
#include "StallDriving.h"
#include "StallPackHosts.h"
#include "TestFiles.h"
#include "app/GlobalSettings.h"
#include "app/LauncherSettingsObject.h"
#include "app/SecretStore.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "modpacks/PackBenchFixtures.h"
#include "modpacks/PackServices.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "modpacks/ftb/FTBUrls.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/HttpMetaCache.h"

namespace StallBench {
// One run of every flow: a fresh launcher data folder with its services, pointed at the pack hosts.
class Phase
{
public:
    explicit Phase(const PackHosts& hosts) : m_hosts(hosts)
    {
        if (!m_launcher.isValid())
            return;
        m_dataPath = m_launcher.games().dataPath();
        m_settings =
            std::make_unique<LauncherSettingsObject>(QStringList{dataPath() + "/quillmere-launcher.cfg"},
                                                     std::make_unique<SecretStore>(m_keys.filePath("user.key")));
        registerGlobalSettings(m_settings.get(), {nullptr, QString(), 4096, &m_platforms});

        Net::Context& net = *m_launcher.services().net();
        Modrinth::Hosts modrinth = Modrinth::Hosts::builtIn();
        modrinth.api = hosts.base() + "mrapi";
        modrinth.files = hosts.base();
        Modrinth::registerHosts(net, nullptr, modrinth);
        Flame::registerHosts(net, nullptr, {hosts.curseForgeApi()});
        SettingsObject* games = m_launcher.globalSettings();
        games->registerSetting(ATLauncher::downloadUrlOverride.name(), QString());
        games->set(ATLauncher::downloadUrlOverride.name(), hosts.base() + "atl/");
        FTB::apiUrlOverride.registerOn(*games);
        FTB::apiUrlOverride.set(*games, hosts.base() + "ftb");
        net.apiHosts().setBase(LegacyFTB::cdnServiceName, hosts.base() + "FTB2/");
        HttpMetaCache* cache = m_launcher.services().net()->metacache();
        for (const char* base : {"ATLauncherPacks", "FTBPacks", "TechnicPacks", "FlamePacks", "ModrinthPacks"})
            cache->addBase(base, dataPath() + "/cache/" + base);
        cache->addBase("translations", dataPath() + "/translations");
        m_valid = true;
    }
    Q_DISABLE_COPY_MOVE(Phase)

    bool isValid() const { return m_valid; }
    QString dataPath() const { return m_dataPath; }
    const PackHosts& hosts() const { return m_hosts; }
    GameCreationFixture& launcher() { return m_launcher; }
    LauncherSettingsObject* settings() const { return m_settings.get(); }
    PackServices packServices()
    {
        PackServices services{m_launcher.services().net(), m_launcher.services().metadata(), nullptr, &m_answers};
        services.instances = m_launcher.instances();
        services.totalRamMiB = [] { return quint64(16384); };
        // As a player's install has them: the mods' metadata records are written.
        services.platforms = &m_platforms;
        return services;
    }
    // The entries of a folder of the game folder of the instance with the id or name `key`; empty when there is
    // none.
    QStringList gameFolderOf(const QString& key, const QString& folder) const
    {
        InstanceList* instances = m_launcher.instances();
        for (int row = 0; row < instances->count(); ++row)
            if (instances->at(row)->id() == key || instances->at(row)->name() == key)
                return QDir(instances->at(row)->gameRoot() + '/' + folder)
                    .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        return {};
    }
    // Runs the task the way the new-instance dialog does: staged, then committed into the instance list.
    bool createThroughStaging(InstanceTask* task, const QString& name)
    {
        task->setName(InstanceName(name, QString()));
        task->setIconKey("default");
        const std::unique_ptr<InstanceStaging> staging(m_launcher.instances()->wrapInstanceTask(task));
        return runTask(*staging);
    }

private:
    const PackHosts& m_hosts;
    QTemporaryDir m_keys;
    GameCreationFixture m_launcher;
    QString m_dataPath;
    std::unique_ptr<LauncherSettingsObject> m_settings;
    PackBenchAnswers m_answers;
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    bool m_valid = false;
};

using FlowResult = std::optional<qint64>;
using Flow = std::function<FlowResult(Phase&)>;

// A plain instance made in the launcher's instances folder and taken from its list once the list found it, as
// the pages have it: a second object over the same folder would save its own older settings over the list's.
// Null, with a note, when the list never found it.
inline BaseInstance* listedInstance(Phase& phase, const QString& id)
{
    const QString folder = phase.launcher().instancesPath() + '/' + id;
    QDir().mkpath(folder);
    writeFile(folder + "/instance.cfg", "InstanceType=OneSix\n");
    BaseInstance* instance = nullptr;
    if (!waitFor([&] { return (instance = phase.launcher().instances()->getInstanceById(id)) != nullptr; })) {
        qCWarning(stallBench) << "the instance list never found" << id;
        return nullptr;
    }
    return instance;
}

// The game 1.20.1 as an instance's pack file.
inline QByteArray gamePackFile()
{
    const QJsonObject game{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}};
    return QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", QJsonArray{game}}}).toJson();
}
}  // namespace StallBench
