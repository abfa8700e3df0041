#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "ArchiveFixture.h"
#include "CurseForgeFixtures.h"
#include "FakeCurseForgeApi.h"
#include "GameCreationFixture.h"
#include "TestFiles.h"
#include "WorldFixture.h"
#include "app/GlobalSettings.h"
#include "app/LauncherSettingsObject.h"
#include "app/SecretStore.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/VanillaCreationTask.h"
#include "modpacks/PackBenchFixtures.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/ftb/FTBUrls.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"
#include "modpacks/legacyftb/LegacyFTBUrls.h"
#include "modpacks/technic/SolderPackInstallTask.h"
#include "modplatform/flame/FlameHostRules.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "net/BenchServerThread.h"
#include "net/HttpMetaCache.h"
#include "resources/ModFolderModel.h"
#include "servers/ServersModel.h"
#include "support/Median.h"
#include "support/StallMeter.h"
#include "support/SyncingWriter.h"
#include "translations/TranslationsModel.h"
#include "versionmodel/PackProfile.h"
#include "worlds/World.h"

// The longest event-loop stall of each flow a player uses, driven through the launcher's own classes on the
// main thread: once on a quiet disk and once while another program syncs the same disk (a dd conv=fsync loop
// beside the data folder). Goals: no stall over 16 ms quiet, none over 50 ms busy. QUILL_STALL_ROUNDS sets the
// rounds (default 3); each figure is the median of the rounds' longest stalls, with the worst beside it.
namespace {
constexpr qint64 g_quietGoalMs = 16;
constexpr qint64 g_busyGoalMs = 50;
// The bound of any one wait of a flow.
constexpr int g_waitMs = 60000;
constexpr int g_packFiles = 20;

using Response = LoopbackHttpServer::Response;

// The bench's own notes (a flow that did not complete); the launcher's log is off unless QT_LOGGING_RULES is set.
Q_LOGGING_CATEGORY(stallBench, "bench.stall")

// Returns to the event loop until `done` holds or the time is up; false on the time.
bool waitFor(const std::function<bool()>& done, int timeoutMs = g_waitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Runs `action` from the event loop, as a click does, and lets the loop turn a little after it.
void step(const std::function<void()>& action)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        QTimer::singleShot(3, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

bool runTask(Task& task)
{
    bool ended = false;
    QObject::connect(&task, &Task::finished, &task, [&ended] { ended = true; });
    step([&task] { task.start(); });
    if (!waitFor([&ended] { return ended; })) {
        qCWarning(stallBench) << "timed out";
        return false;
    }
    if (!task.wasSuccessful())
        qCWarning(stallBench).noquote() << task.failReason();
    return task.wasSuccessful();
}

// The longest stall from its making until the flow's work has landed, pool work the flow queued included:
// its results come back through the event loop.
class StallWindow
{
public:
    StallWindow() : m_meter(1, Qt::PreciseTimer) { m_meter.start(); }
    qint64 close()
    {
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 20000);
        QTest::qWait(20);
        return m_meter.stop();
    }

private:
    StallMeter m_meter;
};

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray noise(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray noiseOf(int size)
{
    QRandomGenerator random(size);
    return noise(random, size);
}

QByteArray zipOf(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    return ArchiveFixture::write(path, entries) ? readFile(path) : QByteArray();
}

// A Fabric mod jar of about `size` bytes.
QByteArray modJar(QRandomGenerator& random, const QString& id, int size)
{
    const QByteArray descriptor = QString(R"({"schemaVersion":1,"id":"%1","version":"1"})").arg(id).toUtf8();
    return zipOf({ArchiveFixture::file("fabric.mod.json", descriptor),
                  ArchiveFixture::file("data/blob.bin", noise(random, size))});
}

QString sha1Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The pack platforms, from a thread of their own as the real ones are not on the launcher's: every format's
// install, the two updates' new versions and a translation, small packs of real-sized mods.
class PackHosts
{
public:
    bool start()
    {
        QRandomGenerator random(95);
        for (int i = 0; i < g_packFiles + 5; ++i)
            m_jars << modJar(random, QString("bench%1").arg(i), 64 * 1024 + int(random.bounded(192 * 1024)));
        // A world the CurseForge pack brings as an archive, unpacked into saves/ on install.
        m_world = zipOf({ArchiveFixture::file("Bench World/level.dat",
                                              WorldFixture::levelDat(WorldFixture::dataMembers("Bench World"))),
                         ArchiveFixture::file("Bench World/region/r.0.0.mca", noise(random, 4 << 20))});
        for (int i = 0; i < 4; ++i)
            m_archives << zipOf({ArchiveFixture::file(QString("mods/solder%1.jar").arg(i), m_jars.at(i)),
                                 ArchiveFixture::file(QString("config/solder%1.cfg").arg(i), "a=1\n")});
        const QString qtGerman = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
        m_translation = QFile::exists(qtGerman) ? readFile(qtGerman)
                                                : QByteArray(
                                                      "\x3c\xb8\x64\x18\xca\xef\x9c\x95"
                                                      "\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd");
        return m_thread.start([this](LoopbackHttpServer& http) { serve(http); });
    }

    QString base() const { return m_base; }
    QString curseForgeApi() const { return m_base + "curseforge/v1"; }
    const QList<QByteArray>& jars() const { return m_jars; }
    QByteArray translation() const { return m_translation; }
    // The Modrinth index of a version of the pack `name`: files [first, first + g_packFiles).
    QByteArray modrinthIndex(const QString& name, const QString& version, int first) const
    {
        QJsonArray files;
        for (int i = first; i < first + g_packFiles; ++i)
            files.append(QJsonObject{
                {"path", QString("mods/mr%1.jar").arg(i)},
                {"hashes",
                 QJsonObject{
                     {"sha1", sha1Of(m_jars.at(i))},
                     {"sha512", QString::fromLatin1(
                                    QCryptographicHash::hash(m_jars.at(i), QCryptographicHash::Sha512).toHex())}}},
                {"downloads", QJsonArray{m_base + QString("mr/mr%1.jar").arg(i)}},
                {"fileSize", m_jars.at(i).size()}});
        return QJsonDocument(QJsonObject{{"formatVersion", 1},
                                         {"game", "minecraft"},
                                         {"name", name},
                                         {"versionId", version},
                                         {"files", files},
                                         {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}})
            .toJson(QJsonDocument::Compact);
    }
    // The CurseForge manifest of a version of the pack `name`: file ids [first, first + g_packFiles) and, when
    // asked, the world.
    static QByteArray curseForgeManifest(const QString& name, const QString& version, int first, bool withWorld)
    {
        QJsonArray files;
        for (int id = first; id < first + g_packFiles; ++id)
            files.append(QJsonObject{{"projectID", id + 1000}, {"fileID", id}, {"required", true}});
        if (withWorld)
            files.append(QJsonObject{{"projectID", 9100}, {"fileID", 100}, {"required", true}});
        return QJsonDocument(QJsonObject{{"manifestType", "minecraftModpack"},
                                         {"manifestVersion", 1},
                                         {"name", name},
                                         {"version", version},
                                         {"minecraft", QJsonObject{{"version", "1.20.1"}}},
                                         {"files", files},
                                         {"overrides", "overrides"}})
            .toJson();
    }

private:
    void serve(LoopbackHttpServer& http)
    {
        m_base = http.url("/").toString();
        // Modrinth: the files, and a metadata look-up that knows none of them.
        for (int i = 0; i < m_jars.size(); ++i)
            http.route("GET", QString("/mr/mr%1.jar").arg(i), Response::ok(m_jars.at(i)));
        http.route("POST", "/mrapi/version_files", Response::ok("{}"));

        // CurseForge: files 0..24 are mods of projects 1000..1024, file 100 the world of project 9100.
        QHash<QString, QJsonObject> records;
        QHash<QString, QJsonObject> projects;
        const auto addRecord = [&](int fileId, int projectId, int classId, const QString& name,
                                   const QByteArray& bytes) {
            const QString path = QString("/cf/%1/%2").arg(fileId).arg(name);
            http.route("GET", path, Response::ok(bytes));
            QJsonObject record = CurseForgeFixtures::file(fileId, projectId, "2024-01-10", {"1.20.1"}, name);
            record.insert("downloadUrl", http.url(path).toString());
            record.insert("hashes", QJsonArray{QJsonObject{{"value", sha1Of(bytes)}, {"algo", 1}}});
            records.insert(QString::number(fileId), record);
            QJsonObject project = CurseForgeFixtures::project(projectId, QString("p%1").arg(projectId), "P");
            project.insert("classId", classId);
            projects.insert(QString::number(projectId), project);
        };
        for (int i = 0; i < m_jars.size(); ++i)
            addRecord(i, i + 1000, 6, QString("cf%1.jar").arg(i), m_jars.at(i));
        addRecord(100, 9100, 17, "world.zip", m_world);
        http.route("POST", "/curseforge/v1/mods/files", [records](const LoopbackHttpServer::Request& request) {
            QJsonArray data;
            for (const QJsonValue& id : QJsonDocument::fromJson(request.body).object().value("fileIds").toArray())
                if (records.contains(id.toVariant().toString()))
                    data.append(records.value(id.toVariant().toString()));
            return Response::ok(CurseForgeFixtures::data(data)).header("Content-Type", "application/json");
        });
        http.route("POST", "/curseforge/v1/mods", [projects](const LoopbackHttpServer::Request& request) {
            QJsonArray data;
            for (const QJsonValue& id : QJsonDocument::fromJson(request.body).object().value("modIds").toArray())
                if (projects.contains(id.toVariant().toString()))
                    data.append(projects.value(id.toVariant().toString()));
            return Response::ok(CurseForgeFixtures::data(data)).header("Content-Type", "application/json");
        });

        // ATLauncher: a version of plain mods.
        QJsonArray atlMods;
        for (int i = 0; i < g_packFiles; ++i) {
            const QString file = QString("atl%1.jar").arg(i);
            http.route("GET", "/atl/mods/" + file, Response::ok(m_jars.at(i)));
            atlMods.append(QJsonObject{{"name", file},
                                       {"version", "1"},
                                       {"url", "mods/" + file},
                                       {"file", file},
                                       {"md5", md5Of(m_jars.at(i))},
                                       {"download", "server"},
                                       {"type", "mods"},
                                       {"client", true}});
        }
        http.route(
            "GET", "/atl/packs/Bench/versions/1/Configs.json",
            Response::ok(
                QJsonDocument(
                    QJsonObject{{"version", "1"}, {"minecraft", "1.20.1"}, {"noConfigs", true}, {"mods", atlMods}})
                    .toJson(QJsonDocument::Compact)));

        // FTB: a version whose files are each checked.
        QJsonArray ftbFiles;
        for (int i = 0; i < g_packFiles; ++i) {
            const QString name = QString("ftb%1.jar").arg(i);
            http.route("GET", "/ftbfiles/" + name, Response::ok(m_jars.at(i)));
            ftbFiles.append(ftbBenchFile(i, name, http.url("/ftbfiles/" + name).toString(), m_jars.at(i)));
        }
        http.route("GET", "/ftb/modpack/1/2",
                   Response::ok(QJsonDocument(ftbBenchVersion(ftbFiles)).toJson(QJsonDocument::Compact)));

        // Technic: a Solder build of archives.
        QJsonArray solderMods;
        for (int i = 0; i < m_archives.size(); ++i) {
            const QString path = QString("/technic/%1.zip").arg(i);
            http.route("GET", path, Response::ok(m_archives.at(i)));
            solderMods.append(QJsonObject{
                {"name", QString("m%1").arg(i)}, {"md5", md5Of(m_archives.at(i))}, {"url", http.url(path).toString()}});
        }
        http.route("GET", "/solder/modpack/pack/1",
                   Response::ok(QJsonDocument(QJsonObject{{"minecraft", "1.20.1"}, {"mods", solderMods}}).toJson()));

        // Legacy FTB: one archive with a jar mod for the game jar.
        QList<ArchiveFixture::Entry> legacy{
            ArchiveFixture::file("instMods/jarmod.zip", zipOf({ArchiveFixture::file("a.class", noiseOf(64 << 10))}))};
        for (int i = 0; i < g_packFiles; ++i)
            legacy << ArchiveFixture::file(QString("minecraft/mods/legacy%1.jar").arg(i), m_jars.at(i));
        http.route("GET", "/FTB2/modpacks/Legacy/1_0/Legacy.zip", Response::ok(zipOf(legacy)));

        for (const char* key : {"de", "fr"})
            http.route("GET", QString("/translations/ovx_%1.qm").arg(key), Response::ok(m_translation));
    }

    BenchServerThread m_thread;
    QString m_base;
    QList<QByteArray> m_jars;
    QList<QByteArray> m_archives;
    QByteArray m_world;
    QByteArray m_translation;
};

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
        registerGlobalSettings(m_settings.get(), {nullptr, QString(), 4096});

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
    bool m_valid = false;
};

using FlowResult = std::optional<qint64>;
using Flow = std::function<FlowResult(Phase&)>;

// `changes` changes of settings in `object`, one per turn of the event loop, each waited for on disk.
FlowResult changeSettings(SettingsObject& object,
                          const QString& file,
                          const QString& key,
                          const std::function<QVariant(int)>& valueOf)
{
    constexpr int changes = 5;
    StallWindow window;
    for (int i = 0; i < changes; ++i) {
        const QVariant value = valueOf(i);
        bool set = false;
        step([&] { set = object.set(key, value); });
        if (!set) {
            qCWarning(stallBench) << "could not set" << key;
            return {};
        }
        const QByteArray line = (key + '=' + value.toString()).toUtf8();
        if (!waitFor([&] { return fileText(file).contains(line); })) {
            qCWarning(stallBench) << key << "never reached" << file;
            return {};
        }
    }
    return window.close();
}

Flow globalPage(const QString& key, std::function<QVariant(int)> valueOf)
{
    return [key, valueOf](Phase& phase) {
        return changeSettings(*phase.settings(), phase.dataPath() + "/quillmere-launcher.cfg", key, valueOf);
    };
}

Flow instancePage(const QString& overrideKey, const QString& key, std::function<QVariant(int)> valueOf)
{
    return [overrideKey, key, valueOf](Phase& phase) -> FlowResult {
        const QString id = "settings-" + key;
        auto instance = phase.launcher().games().open(id);
        SettingsObject& settings = *instance->settings();
        if (!overrideKey.isEmpty() && !settings.set(overrideKey, true))
            return {};
        return changeSettings(settings, phase.launcher().instancesPath() + '/' + id + "/instance.cfg", key, valueOf);
    };
}

QByteArray gamePackFile()
{
    const QJsonObject game{{"uid", "net.minecraft"}, {"version", "1.20.1"}, {"important", true}};
    return QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", QJsonArray{game}}}).toJson();
}

// Twenty edits of the version page, then the deferred save waited out.
FlowResult editComponents(Phase& phase)
{
    const QString root = phase.launcher().instancesPath() + "/components";
    writeFile(root + "/ovx-pack.json", gamePackFile());
    auto instance = phase.launcher().games().open("components");
    PackProfile* profile = instance->getPackProfile();
    if (!profile->load().success)
        return {};
    StallWindow window;
    int failed = 0;
    for (int i = 0; i < 5; ++i)
        step([&] {
            failed += profile->installEmpty(QString("org.bench.c%1").arg(i), QString("Bench %1").arg(i)) ? 0 : 1;
        });
    for (int i = 0; i < 5; ++i)
        step([&] { profile->move(profile->rowCount() - 1 - i % 3, PackProfile::Up); });
    for (int i = 0; i < 5; ++i)
        step([&] {
            const QModelIndex row = profile->index(profile->rowCount() - 1 - i, 0);
            failed += profile->setData(row, i % 2 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole) ? 0 : 1;
        });
    for (int i = 0; i < 5; ++i)
        step([&] { failed += profile->remove(QString("org.bench.c%1").arg(i)) ? 0 : 1; });
    const bool saved = waitFor([&] {
        const QByteArray onDisk = fileText(root + "/ovx-pack.json");
        return !profile->saveIsScheduled() && onDisk.contains("net.minecraft") && !onDisk.contains("org.bench");
    });
    if (failed || !saved) {
        qCWarning(stallBench) << failed << "component edits failed; saved:" << saved;
        return {};
    }
    return window.close();
}

FlowResult createInstances(Phase& phase)
{
    const BaseVersion::Ptr version = phase.launcher().index()->get("net.minecraft", "1.20.1");
    const int before = phase.launcher().instances()->count();
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        auto* task = new VanillaCreationTask(*phase.launcher().services().net(),
                                             *phase.launcher().services().metadata(), version);
        if (!phase.createThroughStaging(task, QString("Created %1").arg(i)))
            return {};
    }
    if (phase.launcher().instances()->count() != before + 5)
        return {};
    return window.close();
}

// Twenty jars dropped on the mods page one by one, then removed one by one.
FlowResult installAndRemoveMods(Phase& phase)
{
    constexpr int mods = 20;
    auto instance = phase.launcher().games().open("mods");
    QDir().mkpath(instance->gameRoot() + "/mods");
    ModFolderModel* model = instance->loaderModList();
    model->startWatching();
    if (!waitFor([model] { return !model->isUpdating(); }))
        return {};
    QTemporaryDir downloads;
    for (int i = 0; i < mods; ++i)
        writeFile(downloads.filePath(QString("dropped%1.jar").arg(i)), phase.hosts().jars().at(i));
    StallWindow window;
    for (int i = 0; i < mods; ++i) {
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(downloads.filePath(QString("dropped%1.jar").arg(i)))});
        step([&] { model->dropMimeData(&drop, Qt::CopyAction, -1, -1, {}); });
    }
    if (!waitFor([model] { return model->rowCount() == mods && !model->isUpdating(); })) {
        qCWarning(stallBench) << "mods listed:" << model->rowCount();
        return {};
    }
    for (int left = mods; left > 0; --left) {
        step([&] { model->deleteResources({model->index(0, 0)}); });
        if (!waitFor([&] { return model->rowCount() == left - 1 && !model->isUpdating(); })) {
            qCWarning(stallBench) << "mods left:" << model->rowCount();
            return {};
        }
    }
    return window.close();
}

// A pack archive imported as the platform pages and a drop do.
FlowResult importArchive(Phase& phase,
                         const QString& name,
                         const QString& archiveName,
                         const QList<ArchiveFixture::Entry>& entries,
                         const QMap<QString, QString>& extraInfo = {})
{
    QTemporaryDir folder;
    const QString archive = folder.filePath(archiveName);
    if (!ArchiveFixture::write(archive, entries))
        return {};
    StallWindow window;
    auto* task = new InstanceImportTask(phase.packServices(), QUrl::fromLocalFile(archive), true, extraInfo);
    task->setTypedName(name);
    task->setConfirmUpdate(false);
    if (!phase.createThroughStaging(task, name))
        return {};
    return window.close();
}

QList<ArchiveFixture::Entry> withOverrides(ArchiveFixture::Entry index)
{
    return {std::move(index), ArchiveFixture::file("overrides/config/bench.cfg", "a=1\n"),
            ArchiveFixture::file("overrides/options.txt", "lang:en_us\n")};
}

FlowResult installModrinth(Phase& phase)
{
    return importArchive(phase, "Modrinth Bench", "bench.mrpack",
                         withOverrides(ArchiveFixture::file("modrinth.index.json",
                                                            phase.hosts().modrinthIndex("Modrinth Bench", "v1", 0))));
}

FlowResult installCurseForge(Phase& phase)
{
    const FlowResult stall =
        importArchive(phase, "CurseForge Bench", "bench.zip",
                      withOverrides(ArchiveFixture::file(
                          "manifest.json", PackHosts::curseForgeManifest("CurseForge Bench", "1", 0, true))));
    if (stall && !phase.gameFolderOf("CurseForge Bench", "saves").contains("Bench World")) {
        qCWarning(stallBench).noquote() << "the pack's world is not in saves:"
                                        << phase.gameFolderOf("CurseForge Bench", "saves");
        return {};
    }
    return stall;
}

// A pack installed from its platform page: the task staged and committed as `name`.
FlowResult installFromPage(Phase& phase, InstanceTask* task, const QString& name)
{
    StallWindow window;
    task->setGlobalSettings(phase.launcher().globalSettings());
    if (!phase.createThroughStaging(task, name))
        return {};
    return window.close();
}

FlowResult installAtl(Phase& phase)
{
    return installFromPage(phase,
                           new ATLauncher::PackInstallTask(phase.packServices(), new AtlBenchAnswers, nullptr, "Bench",
                                                           "1", ATLauncher::InstallMode::Install),
                           "ATL");
}

FlowResult installFtb(Phase& phase)
{
    return installFromPage(phase,
                           new FTB::PackInstallTask(phase.packServices(), nullptr, phase.launcher().globalSettings(),
                                                    ftbBenchPack("FTB Bench"), "1"),
                           "FTB");
}

FlowResult installLegacyFtb(Phase& phase)
{
    LegacyFTB::Modpack pack;
    pack.name = "Legacy";
    pack.mcVersion = "1.20.1";
    pack.dir = "Legacy";
    pack.url = "Legacy.zip";
    return installFromPage(phase, new LegacyFTB::PackInstallTask(phase.packServices(), pack, "1.0"), "Legacy FTB");
}

FlowResult installTechnic(Phase& phase)
{
    return installFromPage(
        phase,
        new Technic::SolderPackInstallTask(*phase.launcher().services().net(), *phase.launcher().services().metadata(),
                                           QUrl(phase.hosts().base() + "solder"), "pack", "1", QString()),
        "Technic");
}

// A managed pack `name` installed at version `version` with the mods `prefix`0.jar.. and the kept record of its
// pack (`record`, at `recordPath`), then updated in place from `archiveName` holding `index` at `indexPath`.
struct PackUpdate
{
    QString id;
    QString type;
    QString name;
    QString version;
    QString prefix;
    QString recordPath;
    QByteArray record;
    QString archiveName;
    QString indexPath;
    QByteArray index;
    QString newVersion;
};

FlowResult updatePack(Phase& phase, const PackUpdate& pack)
{
    const QString root = phase.launcher().games().makeInstance(pack.id, {{"ManagedPack", true},
                                                                         {"ManagedPackType", pack.type},
                                                                         {"ManagedPackID", pack.id},
                                                                         {"ManagedPackName", pack.name},
                                                                         {"ManagedPackVersionName", pack.version},
                                                                         {"name", pack.name + ' ' + pack.version},
                                                                         {"InstanceType", "OneSix"}});
    writeFile(root + "/ovx-pack.json", gamePackFile());
    writeFile(root + '/' + pack.recordPath, pack.record);
    for (int i = 0; i < g_packFiles; ++i)
        writeFile(root + QString("/minecraft/mods/%1%2.jar").arg(pack.prefix).arg(i), phase.hosts().jars().at(i));
    phase.launcher().instances()->loadList();
    return importArchive(
        phase, pack.name, pack.archiveName, withOverrides(ArchiveFixture::file(pack.indexPath, pack.index)),
        {{"pack_id", pack.id}, {"pack_version_id", pack.newVersion}, {"original_instance_id", pack.id}});
}

// Version 2 replaces five of version 1's files.
FlowResult updateCurseForge(Phase& phase)
{
    const QString name = "CurseForge Update";
    return updatePack(phase, {"cfold", "flame", name, "1", "cf", "flame/manifest.json",
                              PackHosts::curseForgeManifest(name, "1", 0, false), "update.zip", "manifest.json",
                              PackHosts::curseForgeManifest(name, "2", 5, false), "2"});
}

FlowResult updateModrinth(Phase& phase)
{
    const QString name = "Modrinth Update";
    return updatePack(phase, {"mrold", "modrinth", name, "v1", "mr", "mrpack/modrinth.index.json",
                              phase.hosts().modrinthIndex(name, "v1", 0), "update.mrpack", "modrinth.index.json",
                              phase.hosts().modrinthIndex(name, "v2", 5), "v2"});
}

// The only folder in `saves`, or empty when there is not exactly one.
QString onlyWorld(const QString& saves)
{
    const QStringList folders = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? saves + '/' + folders.first() : QString();
}

void writeWorld(const QString& folder, const QByteArray& name, QRandomGenerator& random)
{
    writeFile(folder + "/level.dat", WorldFixture::levelDat(WorldFixture::dataMembers(name)));
    for (int i = 0; i < 4; ++i)
        writeFile(folder + QString("/region/r.%1.0.mca").arg(i), noise(random, 1 << 20));
}

// A world renamed five times and copied three times, as the worlds page does.
FlowResult renameAndCopyWorlds(Phase& phase)
{
    QRandomGenerator random(17);
    const QString renamed = phase.launcher().instancesPath() + "/worlds/minecraft/saves";
    const QString copied = phase.launcher().instancesPath() + "/worlds/minecraft/copies";
    writeWorld(renamed + "/Bench", "Bench", random);
    writeWorld(copied + "/Bench", "Bench", random);
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        const QString before = onlyWorld(renamed);
        bool done = false;
        step([&] { done = World(QFileInfo(before)).rename(QString("Renamed %1").arg(i)); });
        if (!done || !waitFor([&] { return !onlyWorld(renamed).isEmpty() && onlyWorld(renamed) != before; }))
            return {};
    }
    for (int i = 0; i < 3; ++i) {
        bool done = false;
        step([&] { done = World(QFileInfo(copied + "/Bench")).install(copied, QString("Copy %1").arg(i)); });
        if (!done ||
            !waitFor([&] { return QDir(copied).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == i + 2; }))
            return {};
    }
    return window.close();
}

// Ten edits of the servers page, then its save waited for.
FlowResult editServers(Phase& phase)
{
    const QString game = phase.launcher().instancesPath() + "/servers/minecraft";
    QDir().mkpath(game);
    ServersModel::Options options;
    // The page saves 5 s after the last edit; the save is what is measured, not the wait.
    options.saveDelayMs = 500;
    ServersModel servers(game, options);
    servers.setObserved(true);
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        step([&] {
            const int row = servers.addEmptyRow(-1);
            servers.setName(row, QString("Server %1").arg(i));
        });
        step([&] { servers.setAddress(servers.rowCount() - 1, QString("127.0.0.1:%1").arg(25565 + i)); });
    }
    if (!waitFor([&] { return fileText(game + "/servers.dat").contains("127.0.0.1:25569"); }))
        return {};
    return window.close();
}

// German, then French, as the language page picks them: the translation fetched, put into effect and stored.
FlowResult switchLanguage(Phase& phase)
{
    const QString folder = phase.dataPath() + "/translations";
    QJsonObject languages;
    for (const char* key : {"de", "fr"})
        languages.insert(key, QJsonObject{{"translated", 900},
                                          {"untranslated", 80},
                                          {"fuzzy", 20},
                                          {"file", QString("ovx_%1.qm").arg(key)},
                                          {"sha1", sha1Of(phase.hosts().translation())},
                                          {"size", phase.hosts().translation().size()}});
    writeFile(
        folder + "/index_v2.json",
        QJsonDocument(QJsonObject{{"file_type", "OVX-TRANSLATION-INDEX"}, {"version", 2}, {"languages", languages}})
            .toJson());
    TranslationsModel::Services services;
    services.settings = phase.settings();
    services.net = phase.launcher().services().net();
    services.baseUrl = phase.hosts().base() + "translations/";
    services.systemLocale = "en_US";
    services.fetchMissingIndex = false;
    TranslationsModel model(folder, services);
    StallWindow window;
    for (const QString key : {"de", "fr"}) {
        step([&] {
            model.selectLanguage(key);
            model.updateLanguage(key);
        });
        step([&] { phase.settings()->set("Language", key); });
        const QByteArray line = ("Language=" + key).toUtf8();
        if (!waitFor([&] {
                return !model.isDownloadingTranslation() && model.selectedLanguage() == key &&
                       fileText(phase.dataPath() + "/quillmere-launcher.cfg").contains(line);
            }))
            return {};
    }
    model.selectLanguage(TranslationsModel::builtinKey);
    return window.close();
}

// The launcher's services torn down in the application's order: pool work waited for, the instance list,
// the settings, and the download cache, whose last index save happens here.
FlowResult closeLauncher(Phase& phase)
{
    const QString data = phase.dataPath() + "/closing";
    for (int i = 0; i < 20; ++i)
        writeFile(QString("%1/instances/i%2/instance.cfg").arg(data).arg(i),
                  QString("InstanceType=OneSix\nname=Instance %1\n").arg(i).toUtf8());
    QTemporaryDir keys;
    auto settings = std::make_unique<LauncherSettingsObject>(QStringList{data + "/quillmere-launcher.cfg"},
                                                             std::make_unique<SecretStore>(keys.filePath("user.key")));
    registerGlobalSettings(settings.get(), {nullptr, QString(), 4096});
    auto instances =
        std::make_unique<InstanceList>(settings.get(), data + "/instances", phase.launcher().services().gameType());
    instances->loadList();
    auto cache = std::make_unique<HttpMetaCache>(data + "/metacache");
    cache->addBase("general", data + "/cache");
    for (int i = 0; i < 200; ++i) {
        const QString name = QString("file%1.json").arg(i);
        writeFile(data + "/cache/" + name, "{}");
        const MetaEntry::Ptr entry = cache->resolveEntry("general", name);
        entry->setStale(false);
        cache->updateEntry(entry);
    }
    settings->set("ConsoleMaxLines", 12345);
    StallWindow window;
    step([&] {
        QThreadPool::globalInstance()->waitForDone();
        instances.reset();
        settings.reset();
        cache.reset();
    });
    if (!QFile::exists(data + "/metacache"))
        return {};
    return window.close();
}

// The install flow, which must leave the instance with the id or name `name` with at least `mods` mods.
Flow installs(const QString& name, int mods, FlowResult (*install)(Phase&))
{
    return [name, mods, install](Phase& phase) -> FlowResult {
        const FlowResult stall = install(phase);
        if (stall && phase.gameFolderOf(name, "mods").size() < mods) {
            qCWarning(stallBench).noquote() << name << "has mods" << phase.gameFolderOf(name, "mods");
            return {};
        }
        return stall;
    };
}

// The event loop with nothing to do: what the machine's own load adds to every figure.
FlowResult idle(Phase&)
{
    StallWindow window;
    QTest::qWait(1000);
    return window.close();
}

struct FlowRow
{
    QString name;
    Flow run;
    // False for the baseline, which has no goal.
    bool judged = true;
    QList<qint64> quiet;
    QList<qint64> busy;
    int failures = 0;
    qint64 wallMs = 0;
};

QList<FlowRow> allFlows()
{
    const auto number = [](int base) { return [base](int i) { return QVariant(base + i); }; };
    const auto text = [](const QString& pattern) { return [pattern](int i) { return QVariant(pattern.arg(i)); }; };
    return {
        {"idle event loop (baseline)", idle, false},
        {"settings: Launcher page", globalPage("ConsoleMaxLines", number(10000))},
        {"settings: Minecraft page", globalPage("MinecraftWinWidth", number(900))},
        {"settings: Java page", globalPage("JvmArgs", text("-Xss%1M"))},
        {"settings: Proxy page", globalPage("ProxyPort", number(18080))},
        {"settings: APIs page", globalPage("PastebinType", number(0))},
        {"settings: External tools page", globalPage("JsonEditor", text("editor%1"))},
        {"settings: Appearance page", globalPage("ConsoleFontSize", number(20))},
        {"instance settings: Java page", instancePage("OverrideJavaArgs", "JvmArgs", text("-Xss%1M"))},
        {"instance settings: Minecraft page", instancePage("OverrideWindow", "MinecraftWinWidth", number(900))},
        {"instance settings: Notes page", instancePage(QString(), "notes", text("note%1"))},
        {"component list: 20 edits + save", editComponents},
        {"create 5 instances", createInstances},
        {"install + remove 20 mods", installAndRemoveMods},
        {"install Modrinth pack", installs("Modrinth Bench", g_packFiles, installModrinth)},
        {"install CurseForge pack (+ world)", installs("CurseForge Bench", g_packFiles, installCurseForge)},
        {"install ATLauncher pack", installs("ATL", g_packFiles, installAtl)},
        {"install FTB pack", installs("FTB", g_packFiles, installFtb)},
        {"install legacy FTB pack", installs("Legacy FTB", g_packFiles, installLegacyFtb)},
        {"install Technic pack", installs("Technic", 4, installTechnic)},
        {"update CurseForge pack", installs("cfold", g_packFiles, updateCurseForge)},
        {"update Modrinth pack", installs("mrold", g_packFiles, updateModrinth)},
        {"rename + copy a world", renameAndCopyWorlds},
        {"edit servers", editServers},
        {"switch language", switchLanguage},
        {"close the launcher", closeLauncher},
    };
}

bool meets(const QList<qint64>& stalls, qint64 goal)
{
    return medianOf(stalls) <= double(goal);
}

// "median (worst max) met", without the verdict for a row that has no goal.
QString verdict(const QList<qint64>& stalls, qint64 goal, bool judged)
{
    if (stalls.isEmpty())
        return "     -";
    const qint64 worst = *std::max_element(stalls.cbegin(), stalls.cend());
    return QString("%1 (worst %2) %3")
        .arg(medianOf(stalls), 5, 'f', 0)
        .arg(worst, 4)
        .arg(!judged               ? ""
             : meets(stalls, goal) ? "met"
                                   : "NOT MET");
}

QString loadAverage()
{
    return QString::fromLatin1(fileText("/proc/loadavg")).section(' ', 0, 2);
}
}  // namespace

class GuiStallBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void longestStallOfEachFlow()
    {
        const bool haveDd = !QStandardPaths::findExecutable("dd").isEmpty();
        const int rounds = std::max(1, qEnvironmentVariableIsSet("QUILL_STALL_ROUNDS")
                                           ? qEnvironmentVariableIntValue("QUILL_STALL_ROUNDS")
                                           : 3);
        PackHosts hosts;
        QVERIFY(hosts.start());
        // The writer's file lies beside the data folders, on the same file system.
        BackgroundWriter writer(QDir::tempPath() + "/quill-stall-bench-busy.bin");
        QList<FlowRow> flows = allFlows();
        // QUILL_STALL_FLOWS picks flows by a pattern of their names.
        if (const QString only = qEnvironmentVariable("QUILL_STALL_FLOWS"); !only.isEmpty())
            flows.removeIf([pattern = QRegularExpression(only)](const FlowRow& flow) {
                return !pattern.match(flow.name).hasMatch();
            });
        const QString loadBefore = loadAverage();
        for (int round = 0; round < rounds; ++round) {
            // The quiet and the busy phase each go first in every other round.
            for (int turn = 0; turn < 2; ++turn) {
                const bool busy = (turn + round) % 2 == 1;
                if (busy && !haveDd)
                    continue;
                Phase phase(hosts);
                QVERIFY(phase.isValid());
                if (busy) {
                    writer.start();
                    QTest::qWait(300);
                }
                for (FlowRow& flow : flows) {
                    QElapsedTimer wall;
                    wall.start();
                    const FlowResult stall = flow.run(phase);
                    flow.wallMs += wall.elapsed();
                    if (!stall) {
                        ++flow.failures;
                        qCWarning(stallBench).noquote()
                            << flow.name << "did not complete" << (busy ? "(busy)" : "(quiet)");
                        continue;
                    }
                    (busy ? flow.busy : flow.quiet).append(*stall);
                }
                writer.stop();
            }
        }
        const QStorageInfo disk(QDir::tempPath());
        std::printf(
            "\nLongest event-loop stall per flow, ms: median of %d rounds (worst); goals: quiet <= %lld, busy "
            "<= %lld (busy: dd conv=fsync loop on %s, %s)\nload average %s before, %s after\n\n",
            rounds, g_quietGoalMs, g_busyGoalMs, qPrintable(disk.rootPath()), qPrintable(disk.device()),
            qPrintable(loadBefore), qPrintable(loadAverage()));
        std::printf("%-36s %-30s %-30s %s\n", "flow", "quiet disk", "busy disk", "time, all runs");
        int met = 0;
        int goals = 0;
        for (const FlowRow& flow : std::as_const(flows)) {
            std::printf("%-36s %-30s %-30s %6lld ms%s\n", qPrintable(flow.name),
                        qPrintable(verdict(flow.quiet, g_quietGoalMs, flow.judged)),
                        qPrintable(haveDd ? verdict(flow.busy, g_busyGoalMs, flow.judged) : QString("no dd")),
                        flow.wallMs,
                        flow.failures ? qPrintable(QString(" (%1 runs did not complete)").arg(flow.failures)) : "");
            for (const auto& [stalls, goal] :
                 {std::pair{flow.quiet, g_quietGoalMs}, std::pair{flow.busy, g_busyGoalMs}})
                if (flow.judged && !stalls.isEmpty()) {
                    ++goals;
                    met += meets(stalls, goal) ? 1 : 0;
                }
        }
        std::printf("\n%d of %d goals met\n", met, goals);
        std::fflush(stdout);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removed mods go to the trash: the bench's own, not the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    // The flows' own logging would bury the figures.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*=false;bench.stall.warning=true");
    QGuiApplication app(argc, argv);
    GuiStallBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "GuiStallBench.moc"
