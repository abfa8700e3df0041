/*
 * Builds what a download page or dialog needs in a test: loopback platforms, settings, an instance
 * read from a pack file written here, and a services struct pointing at these members. The
 * constructor does the steps that can fail and ready() reports the outcome, so a test checks that
 * first. The metadata service is filled in by a later call, which therefore comes before the
 * model, widget or dialog that is to use it. The setup has to outlive whatever was built from its
 * services.
 */
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FakeCurseForgeApi.h"
#include "FakeMetaServer.h"
#include "GameInstanceFixture.h"
#include "MetaTestEnvironment.h"
#include "PackRead.h"
#include "ResourceDownloadFixture.h"
#include "modplatform/PlatformRegistry.h"
#include "ui/resourcedownload/ResourceDownloadServices.h"

// A game instance with the given components, the loopback Modrinth and CurseForge, and optionally a metadata
// server whose "net.minecraft" list the download pages read.
class GameDownloadSetup
{
public:
    // `loaders`: component uids of mod loaders beside the game `gameVersion`.
    explicit GameDownloadSetup(const QString& gameVersion = "1.20.1", const QStringList& loaders = {})
        : curseForge(fixture.server())
    {
        // Registered before install() is handed the settings, so the key is there whenever it is
        // read.
        fixture.settings().registerSetting("FlameKeyOverride", QString("key"));
        curseForge.install(fixture.net(), &fixture.settings());
        QJsonArray components;
        // An empty version leaves the game component out of the pack.
        if (!gameVersion.isEmpty())
            components.append(QJsonObject{{"uid", "net.minecraft"},
                                          {"version", gameVersion},
                                          {"cachedVersion", gameVersion},
                                          {"important", true}});
        for (const QString& uid : loaders)
            components.append(QJsonObject{{"uid", uid}, {"version", "1"}, {"cachedVersion", "1"}});
        // The instance's own requests (the dependency check) go to the loopback platforms too.
        m_games.useContexts(fixture.net(), m_games.metadata());
        const QString root = m_games.makeInstance("inst");
        QFile pack(root + "/ovx-pack.json");
        if (pack.open(QIODevice::WriteOnly))
            pack.write(QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", components}}).toJson());
        // Closing flushes the bytes to disk before the instance is opened and the pack is read
        // back.
        pack.close();
        instance = m_games.open("inst");
        // Kept for ready(): a QVERIFY here would only leave the constructor, not the calling test.
        m_loaded = readPack(*instance->getPackProfile()).success;
        services.settings = &fixture.settings();
        services.net = &fixture.net();
        // With 2 the dialogs offer CurseForge beside Modrinth; tests for a build without a key set
        // 0.
        services.capabilities = 2;
        services.platforms = &platforms;
        parent.resize(1000, 600);
    }

    bool ready() const { return fixture.started() && m_loaded; }

    // Serves "net.minecraft" with these releases (newest first) and points the pages at it.
    void serveGameVersions(const QStringList& releases)
    {
        m_meta = std::make_unique<FakeMetaServer>(&fixture.server());
        m_meta->addPackage("net.minecraft", "Minecraft");
        // The day counts down so that the first release is the newest: "1.20.1", "1.20" get
        // 2023-06-28 and 2023-06-27. This gives valid dates for up to 28 releases.
        int day = 28;
        for (const QString& version : releases)
            m_meta->addVersion("net.minecraft", {version, "release",
                                                 QString("2023-06-%1T00:00:00+00:00").arg(day--, 2, 10, QChar('0'))});
        // Published once all versions are added, and before the environment is given the address.
        m_meta->publish();
        m_metaEnvironment = std::make_unique<MetaTestEnvironment>(m_metaDir.path(), m_meta->baseUrl());
        services.metadata = m_metaEnvironment->context();
    }
    // A metadata server address where nothing listens.
    void unreachableGameVersions()
    {
        m_metaEnvironment = std::make_unique<MetaTestEnvironment>(m_metaDir.path(), QUrl("http://127.0.0.1:9/v1/"));
        services.metadata = m_metaEnvironment->context();
    }
    // Null until serveGameVersions() or unreachableGameVersions() has been called.
    MetaTestEnvironment* metadata() const { return m_metaEnvironment.get(); }

    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    // Declared before curseForge, whose constructor takes this fixture's server.
    ResourceDownloadFixture fixture;
    FakeCurseForgeApi curseForge;
    std::unique_ptr<MinecraftInstance> instance;
    ResourceDownloadServices services;
    QWidget parent;

private:
    GameFixture m_games;
    QTemporaryDir m_metaDir;
    std::unique_ptr<FakeMetaServer> m_meta;
    // Declared after the directory and the server it uses, so it is destroyed before them.
    std::unique_ptr<MetaTestEnvironment> m_metaEnvironment;
    bool m_loaded = false;
};
