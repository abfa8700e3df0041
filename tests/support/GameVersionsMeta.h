#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "FakeMetaServer.h"

// Game and mod loader versions on a fake metadata server, as the version choosers and the new-instance
// page list them. Game versions, newest first: 23w31a (snapshot), 1.20.1 (recommended), 1.20, 1.19,
// 1.13.2, b1.7.3 (old_beta), a1.2.6 (old_alpha). Forge versions name their game version; Fabric versions
// name none, except one pinned to 1.20.1 that the new-instance page must not list. NeoForge has no
// versions.
namespace GameVersionsMeta {
inline QJsonArray madeFor(const QString& gameVersion)
{
    return QJsonArray{QJsonObject{{"uid", "net.minecraft"}, {"equals", gameVersion}}};
}

// Game 1.20.1 gets a main jar and an empty asset index from the store, so its game files download.
inline void publish(FakeMetaServer* meta)
{
    const QString jarPath = "com/mojang/minecraft/1.20.1/minecraft-1.20.1-client.jar";
    const FakeMetaServer::StoreFile jar = meta->serveStoreFile(jarPath, "main jar");
    const FakeMetaServer::StoreFile assets = meta->serveAssetIndex("5", {});
    const QJsonObject playable{
        {"name", "Minecraft"},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"mainJar", QJsonObject{{"name", "com.mojang:minecraft:1.20.1:client"},
                                {"downloads", QJsonObject{{"artifact", QJsonObject{{"path", jarPath},
                                                                                   {"url", jar.url.toString()},
                                                                                   {"sha1", jar.sha1},
                                                                                   {"size", 8}}}}}}},
        {"assetIndex",
         QJsonObject{
             {"id", "5"}, {"url", assets.url.toString()}, {"sha1", assets.sha1}, {"size", 1}, {"totalSize", 1}}}};

    meta->addPackage("net.minecraft", "Minecraft");
    meta->addVersion("net.minecraft", {"23w31a", "snapshot", "2023-08-01T10:00:00+00:00"});
    meta->addVersion("net.minecraft", {"1.20.1", "release", "2023-06-12T13:25:51+00:00", true, {}, playable});
    meta->addVersion("net.minecraft", {"1.20", "release", "2023-06-07T09:00:00+00:00"});
    meta->addVersion("net.minecraft", {"1.19", "release", "2022-06-07T09:00:00+00:00"});
    meta->addVersion("net.minecraft", {"1.13.2", "release", "2018-10-22T11:41:07+00:00"});
    meta->addVersion("net.minecraft", {"b1.7.3", "old_beta", "2011-07-08T00:00:00+00:00"});
    meta->addVersion("net.minecraft", {"a1.2.6", "old_alpha", "2010-12-03T00:00:00+00:00"});

    // Known to the server, but without versions yet.
    meta->addPackage("net.neoforged", "NeoForge");

    meta->addPackage("net.minecraftforge", "Forge");
    meta->addVersion("net.minecraftforge", {"47.1.0", "release", "2023-07-01T00:00:00+00:00", true, madeFor("1.20.1"),
                                            QJsonObject{{"name", "Forge"}}});
    meta->addVersion("net.minecraftforge", {"47.0.0", "release", "2023-06-20T00:00:00+00:00", false, madeFor("1.20.1"),
                                            QJsonObject{{"name", "Forge"}}});
    meta->addVersion("net.minecraftforge", {"46.0.0", "release", "2023-06-08T00:00:00+00:00", false, madeFor("1.20"),
                                            QJsonObject{{"name", "Forge"}}});
    meta->addVersion("net.minecraftforge", {"25.0.0", "release", "2018-11-01T00:00:00+00:00", false, madeFor("1.13.2"),
                                            QJsonObject{{"name", "Forge"}}});

    meta->addPackage("net.fabricmc.fabric-loader", "Fabric Loader");
    meta->addVersion(
        "net.fabricmc.fabric-loader",
        {"0.14.21", "release", "2023-06-02T00:00:00+00:00", true, {}, QJsonObject{{"name", "Fabric Loader"}}});
    meta->addVersion(
        "net.fabricmc.fabric-loader",
        {"0.14.20", "release", "2023-05-01T00:00:00+00:00", false, {}, QJsonObject{{"name", "Fabric Loader"}}});
    meta->addVersion("net.fabricmc.fabric-loader", {"0.1.0", "release", "2023-01-01T00:00:00+00:00", false,
                                                    madeFor("1.20.1"), QJsonObject{{"name", "Fabric Loader"}}});
    meta->publish();
}
}  // namespace GameVersionsMeta
