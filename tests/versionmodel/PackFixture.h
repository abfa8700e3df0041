#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "meta/MetaContext.h"
#include "net/NetContext.h"
#include "tasks/DurableWrites.h"
#include "versionmodel/PackProfile.h"
#include "versionmodel/PackProfileOwner.h"

// A component list over a fresh instance folder, with the game running or not as the test says. Its
// components resolve against `metadata`: by default an index that cannot fetch.
class PackFixture : public PackProfileOwner
{
public:
    PackFixture() : profile(std::make_unique<PackProfile>(this)) {}
    // The list's last save lands before the folder goes.
    ~PackFixture() override
    {
        profile.reset();
        DurableWrites::waitForAll(10000);
    }

    QString componentsRoot() const override { return dir.path(); }
    QString componentsLogName() const override { return "Test pack"; }
    RuntimeContext componentsRuntimeContext() const override { return context; }
    QString jarModsDir() const override { return dir.filePath("jarmods"); }
    QString getLocalLibraryPath() const override { return dir.filePath("libraries"); }
    bool isGameRunning() const override { return running; }
    Meta::Index* metadataIndex() const override { return metadata->metadataIndex(); }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    // Hands a pending save to the pool and waits until it, and the file changes that go with it, landed.
    bool landSaves() const
    {
        profile->saveNow();
        return DurableWrites::waitForAll(10000);
    }
    // Both wait for the list's saves on the pool, which would land over the file or after the read.
    void writePack(const QByteArray& text) const
    {
        DurableWrites::waitForAll(10000);
        QFile file(path("ovx-pack.json"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QJsonObject readPack() const
    {
        DurableWrites::waitForAll(10000);
        QFile file(path("ovx-pack.json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
    RuntimeContext context;
    bool running = false;
    Net::Context builtInNet;
    Meta::Context builtInMetadata{builtInNet};
    // Not owned; set it before the list resolves.
    Meta::Context* metadata = &builtInMetadata;
    std::unique_ptr<PackProfile> profile;
};
