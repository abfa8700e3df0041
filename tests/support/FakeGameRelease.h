#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <memory>

#include "FakeGameJar.h"
#include "FakeMetaServer.h"
#include "LauncherDataFolder.h"
#include "LauncherProcess.h"
#include "LoopbackHttpServer.h"

// The game version 1.20.1 of the fake game for runs of the real program: its jar, one library that is only on
// the class path and an asset index, all from the store of a loopback metadata server.
namespace FakeGameRelease {
inline const QString gameJarPath = "net/example/fake-game/1.20.1/fake-game-1.20.1.jar";

// What sets one caller's version apart.
struct Release
{
    // The version's "minecraftArguments".
    QString arguments;
    QString libraryName;
    QString libraryPath;
    QString assetIndexId;
    QMap<QString, QByteArray> assets;
};

inline QJsonObject artifact(const QString& name,
                            const QString& path,
                            const FakeMetaServer::StoreFile& file,
                            qint64 size)
{
    return {{"name", name},
            {"downloads",
             QJsonObject{
                 {"artifact",
                  QJsonObject{{"path", path}, {"url", file.url.toString()}, {"sha1", file.sha1}, {"size", size}}}}}};
}

// Serves `release` of `game` as the version of "net.minecraft" on `meta`.
inline void publish(FakeMetaServer& meta, const FakeGameJar& game, const Release& release)
{
    QFile jar(game.path());
    const QByteArray gameJar = jar.open(QIODevice::ReadOnly) ? jar.readAll() : QByteArray();
    const QByteArray libraryJar = "not really a jar, only on the class path";
    const auto index = meta.serveAssetIndex(release.assetIndexId, release.assets);
    const QJsonObject component{
        {"name", "Minecraft"},
        {"mainClass", FakeGameJar::mainClass},
        {"minecraftArguments", release.arguments},
        {"mainJar", artifact("net.example:fake-game:1.20.1", gameJarPath, meta.serveStoreFile(gameJarPath, gameJar),
                             gameJar.size())},
        {"libraries", QJsonArray{artifact(release.libraryName, release.libraryPath,
                                          meta.serveStoreFile(release.libraryPath, libraryJar), libraryJar.size())}},
        {"assetIndex", QJsonObject{{"id", release.assetIndexId},
                                   {"url", index.url.toString()},
                                   {"sha1", index.sha1},
                                   {"size", 1},
                                   {"totalSize", 1}}}};
    meta.addPackage("net.minecraft", "Minecraft");
    meta.addVersion("net.minecraft", {"1.20.1", "release", "2023-06-12T13:25:51+00:00", true, {}, component});
    meta.publish();
}

// A data folder at `data` for that version: settings on `meta` and the game's java (with the caller's
// `extraSettings` lines), the instance `id` named `name` and the offline account "Alex" as the default.
inline bool writeDataFolder(const QString& data,
                            const FakeMetaServer& meta,
                            const FakeGameJar& game,
                            const QString& id,
                            const QString& name,
                            const QByteArray& extraSettings = {})
{
    return LauncherDataFolder::writeSettings(data, meta.baseUrl(), meta.storeUrl("objects/"), game.java(),
                                             extraSettings) &&
           LauncherDataFolder::writeInstance(data, id, name) && LauncherDataFolder::writeOfflineAccount(data);
}

// What runs of the real program against the fake game stand on: the game, a loopback server with the
// metadata and the store, a private home, and in it the data folder with one instance on the release.
struct Setup
{
    std::unique_ptr<FakeGameJar> game;
    LoopbackHttpServer http;
    std::unique_ptr<FakeMetaServer> meta;
    LauncherHome home;
    QString data;
    QString instance;

    // Builds the game, starts the server, publishes `release` and writes the data folder "d" with the
    // instance `id` named `name`; empty when all went well, else what failed.
    QString start(const Release& release, const QString& id, const QString& name, const QByteArray& extraSettings = {})
    {
        game = std::make_unique<FakeGameJar>();
        if (!game->isValid())
            return game->error();
        if (!http.start())
            return "the loopback server does not start";
        meta = std::make_unique<FakeMetaServer>(&http);
        publish(*meta, *game, release);
        data = home.path("d");
        instance = id;
        if (!writeDataFolder(data, *meta, *game, id, name, extraSettings))
            return "cannot write the data folder " + data;
        return {};
    }

    QString gameFolder() const { return data + "/instances/" + instance + "/minecraft"; }
};
}  // namespace FakeGameRelease
