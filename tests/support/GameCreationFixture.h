#pragma once

#include <memory>

#include "GameInstanceFixture.h"
#include "GameServicesFixture.h"
#include "InstancesLoadedHere.h"
#include "instances/InstanceList.h"

// A launcher that creates game instances: GameServicesFixture over a data folder whose launcher settings
// hold what game instances read, and the instance list of that folder.
class GameCreationFixture
{
public:
    GameCreationFixture() : m_services(m_games.dataPath())
    {
        if (!m_services.isValid())
            return;
        m_services.useStoreFor(m_games.globalSettings());
        m_games.useContexts(*m_services.net(), *m_services.metadata());
        // As the launcher's list: a game instance's folder is looked at on the list's pool scan and commits.
        m_instances = std::make_unique<InstanceList>(m_games.globalSettings(), m_games.instancesPath(),
                                                     m_services.gameType(), &MinecraftInstance::folderLookAt);
        loadInstancesHere(*m_instances);
    }
    ~GameCreationFixture() { m_instances.reset(); }
    Q_DISABLE_COPY_MOVE(GameCreationFixture)

    bool isValid() const { return m_instances != nullptr; }
    FakeMetaServer* meta() { return m_services.meta(); }
    Meta::Index* index() const { return m_services.index(); }
    InstanceList* instances() const { return m_instances.get(); }
    SettingsObject* globalSettings() const { return m_games.globalSettings(); }
    QString instancesPath() const { return m_games.instancesPath(); }
    GameFixture& games() { return m_games; }
    GameServicesFixture& services() { return m_services; }

    // The components of an instance's pack file, as packComponents() gives them.
    QStringList componentsOnDisk(const QString& id) const { return packComponents(instancesPath() + '/' + id); }

private:
    GameFixture m_games;
    GameServicesFixture m_services;
    std::unique_ptr<InstanceList> m_instances;
};
