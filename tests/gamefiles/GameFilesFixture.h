#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <memory>

#include "CacheLookUpHere.h"
#include "FakeMetaServer.h"
#include "FixtureSettings.h"
#include "NetTestFixture.h"
#include "gamefiles/GameFilesOwner.h"
#include "meta/MetaContext.h"
#include "settings/INISettingsObject.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackProfile.h"
#include "versionmodel/PackProfileOwner.h"

// A data folder that is the current folder (asset paths are relative to it), a download cache with the
// game file bases, launcher settings, the fake store on the loopback server and one game instance whose
// components are patch files the test writes.
class GameFilesFixture : public PackProfileOwner, public GameFilesOwner
{
public:
    GameFilesFixture()
        : m_previousFolder(QDir::currentPath())
        , m_root(m_net.dir()->path())
        , m_started(m_net.start())
        , m_meta(m_net.server())
        , m_settings(path("launcher.cfg"), readFixtureSettings(path("launcher.cfg")))
        , m_profile(std::make_unique<PackProfile>(this))
    {
        QDir::setCurrent(path());
        restartCache();
        m_settings.registerSetting("ResourceURLOverride", QString());
        m_settings.registerSetting("LegacyFMLLibsURLOverride", QString());
        QDir().mkpath(instanceRoot());
    }
    ~GameFilesFixture() override
    {
        m_profile.reset();
        QDir::setCurrent(m_previousFolder);
    }
    Q_DISABLE_COPY_MOVE(GameFilesFixture)

    bool isValid() const { return m_started && !m_root.isEmpty(); }
    // Inside the data folder.
    QString path(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_root : QDir(m_root).filePath(relative);
    }
    QString instanceRoot() const { return path("instance"); }
    FakeMetaServer* meta() { return &m_meta; }
    LoopbackHttpServer* http() { return m_net.server(); }
    HttpMetaCache* cache() { return m_net.cache(); }
    // A new cache read from the saved index, as the next launcher run starts with.
    void restartCache()
    {
        HttpMetaCache* cache = m_net.useCache(path("metacache"));
        cache->addBase("asset_indexes", path("assets/indexes"));
        cache->addBase("libraries", path("libraries"));
        cache->addBase("fmllibs", path("mods/minecraftforge/libs"));
        loadHere(*cache);
    }
    TestNetContext* netContext() { return m_net.context(); }
    SettingsObject* settings() { return &m_settings; }

    // Lists the patches (each names its "uid") as the instance's components and loads them; false when
    // they do not load.
    bool setComponents(const QList<QJsonObject>& patches)
    {
        // The list's own pending save lands first: a reload while one is on its way keeps the list as it is.
        if (m_profile->saveIsScheduled()) {
            QSignalSpy saved(m_profile.get(), &PackProfile::saved);
            m_profile->saveNow();
            if (!saved.wait(10000))
                return false;
        }
        QJsonArray components;
        QDir().mkpath(QDir(instanceRoot()).filePath("patches"));
        for (QJsonObject patch : patches) {
            patch.insert("formatVersion", 1);
            const QString uid = patch.value("uid").toString();
            components.append(QJsonObject{{"uid", uid}});
            if (!writeFile(QDir(instanceRoot()).filePath("patches/" + uid + ".json"), QJsonDocument(patch).toJson()))
                return false;
        }
        const QByteArray pack = QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", components}}).toJson();
        if (!writeFile(QDir(instanceRoot()).filePath("ovx-pack.json"), pack))
            return false;
        if (!m_profile->reload(Net::Mode::Offline).success)
            return false;
        if (const auto task = m_profile->getCurrentTask()) {
            QSignalSpy finished(task.get(), &Task::finished);
            if (!task->isFinished() && !finished.wait(10000))
                return false;
        }
        return m_profile->getProfile() != nullptr;
    }

    static bool writeFile(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    static QByteArray readFile(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Every file below the folder, relative to it, sorted.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // Runs the task to its end: "ok", its fail reason, "aborted" or "timed out".
    static QString run(Task& task)
    {
        if (!runToEnd(&task))
            return "timed out";
        if (task.wasSuccessful())
            return "ok";
        return task.failReason().isEmpty() ? QString("aborted") : task.failReason();
    }

    // Component list owner
    QString componentsRoot() const override { return instanceRoot(); }
    QString componentsLogName() const override { return "Test instance"; }
    RuntimeContext componentsRuntimeContext() const override
    {
        RuntimeContext context;
        context.system = "linux";
        context.javaArchitecture = "64";
        context.javaRealArchitecture = "amd64";
        return context;
    }
    bool isGameRunning() const override { return false; }
    Meta::Index* metadataIndex() const override { return m_metadata.metadataIndex(); }

    // Component list and game files owner
    QString jarModsDir() const override { return QDir(instanceRoot()).filePath("jarmods"); }
    QString getLocalLibraryPath() const override { return QDir(instanceRoot()).filePath("libraries"); }

    // Game files owner
    PackProfile* getPackProfile() const override { return m_profile.get(); }
    QString gameFilesName() const override { return "Shown Name"; }
    const SettingsObject* gameFilesSettings() const override { return &m_settings; }
    const Net::Context& gameFilesNetwork() const override { return *m_net.context(); }
    QString libDir() const override { return QDir(instanceRoot()).filePath("minecraft/lib"); }
    shared_qobject_ptr<AssetIndexPrefetch> assetIndexPrefetch() const override { return prefetch; }

    // What assetIndexPrefetch() answers.
    shared_qobject_ptr<AssetIndexPrefetch> prefetch;

private:
    QString m_previousFolder;
    NetTestFixture m_net;
    QString m_root;
    bool m_started;
    FakeMetaServer m_meta;
    INISettingsObject m_settings;
    // The components are patch files; this index is never asked to fetch.
    Meta::Context m_metadata{*m_net.context()};
    std::unique_ptr<PackProfile> m_profile;
};
