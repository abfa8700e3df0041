#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "FakeMetaFixture.h"
#include "GameVersionsMeta.h"
#include "NetTestFixture.h"
#include "instances/InstanceFactory.h"
#include "meta/Index.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "tasks/DurableWrites.h"

// The components of an instance folder's pack file: "uid version", with " important" for an important one. The
// file is read once the saves on the pool landed.
inline QStringList packComponents(const QString& instanceFolder)
{
    DurableWrites::waitForAll(10000);
    QFile file(instanceFolder + "/ovx-pack.json");
    if (!file.open(QIODevice::ReadOnly))
        return {"no pack file"};
    QStringList components;
    for (const QJsonValue value : QJsonDocument::fromJson(file.readAll()).object().value("components").toArray()) {
        const QJsonObject component = value.toObject();
        components.append(component.value("uid").toString() + ' ' + component.value("version").toString() +
                          (component.value("important").toBool() ? " important" : ""));
    }
    return components;
}

// What creating a game instance needs around the instance list: the fake metadata server with
// GameVersionsMeta's versions, the metadata and network contexts over it with the game-file cache bases
// in `dataFolder`, and the game type over them as the application hands it to its instance list. The current folder
// (where asset objects go) is `dataFolder` while the fixture lives. Launcher settings that game instances
// read get the store as their asset object address through useStoreFor().
class GameServicesFixture
{
public:
    explicit GameServicesFixture(const QString& dataFolder) : m_previousFolder(QDir::currentPath())
    {
        if (!m_fake.startServer())
            return;
        GameVersionsMeta::publish(m_fake.meta());
        m_fake.restart();
        HttpMetaCache* cache = m_fake.env()->cache();
        cache->addBase("libraries", dataFolder + "/libraries");
        cache->addBase("asset_indexes", dataFolder + "/assets/indexes");
        cache->addBase("fmllibs", dataFolder + "/mods/minecraftforge/libs");
        m_net.manager = m_fake.env()->network();
        m_net.cache = cache;
        QDir::setCurrent(dataFolder);
        m_valid = true;
    }
    ~GameServicesFixture() { QDir::setCurrent(m_previousFolder); }
    Q_DISABLE_COPY_MOVE(GameServicesFixture)

    bool isValid() const { return m_valid; }
    // Game instances over this fixture's contexts; the fixture must outlive them.
    InstanceFactory::Constructor gameType()
    {
        return [this](SettingsObject* globalSettings, std::unique_ptr<SettingsObject> settings, const QString& root) {
            return std::make_unique<MinecraftInstance>(globalSettings, std::move(settings), root, m_net,
                                                       *m_fake.env()->context(), &m_platforms);
        };
    }
    // What game file downloads run with: the fake server's network and the cache with the game bases.
    TestNetContext* net() { return &m_net; }
    const ModPlatform::PlatformRegistry* platforms() const { return &m_platforms; }
    Meta::Context* metadata() const { return m_fake.env()->context(); }
    FakeMetaServer* meta() { return m_fake.meta(); }
    Meta::Index* index() const { return m_fake.env()->index(); }

    void useStoreFor(SettingsObject* launcherSettings)
    {
        for (const char* key : {"ResourceURLOverride", "LegacyFMLLibsURLOverride"})
            if (!launcherSettings->contains(key))
                launcherSettings->registerSetting(key, QString());
        launcherSettings->set("ResourceURLOverride", m_fake.meta()->storeUrl("objects/").toString());
    }

private:
    QString m_previousFolder;
    FakeMetaFixture m_fake;
    TestNetContext m_net;
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    bool m_valid = false;
};
