/*
 * Installs an ATLauncher pack from a loopback HTTP host into a real instance folder and checks the
 * files, the component list, the warnings, the host's request log and the fail reason. init()
 * points the launcher's download address setting at the host; a test then routes a manifest and
 * its files there, runs install() and reads the outcome from its answer and the members it fills.
 * Routes have to stand before the install starts, because the task fetches the manifest first and
 * takes its further addresses from it. The two fakes answer the questions a player would get and
 * can run a callback while a question is open. Tests that act in the middle of an install build
 * the PackInstallTask themselves instead of calling install().
 */
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <optional>

#include "ArchiveFixture.h"
#include "DroppedStagingRun.h"
#include "FixtureSettings.h"
#include "GameCreationFixture.h"
#include "ImmutableFolder.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/StagedBatch.h"
#include "instances/InstanceStaging.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLUserInteractionSupport.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/HttpMetaCache.h"
#include "platform/WorkPool.h"
#include "settings/INIFile.h"

using Response = LoopbackHttpServer::Response;
using namespace ATLauncher;

namespace {
// Lower-case hex, 32 characters for MD5 and 40 for SHA-1. The same text serves as the manifest's
// digest and as part of the cache's file names, so the tests can compare and sort digests as plain
// strings.
QString atlDigest(const QByteArray& data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// Builds the archive in a temporary folder and returns its bytes, read before the folder is
// deleted on return. An empty array means that the archive could not be written.
QByteArray atlZip(const QList<ArchiveFixture::Entry>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    return ArchiveFixture::write(path, entries) ? readFile(path) : QByteArray();
}

// Answers what the test set and records what it was asked.
struct AtlFakeQuestions final : UserInteractionSupport
{
    // Three answers are possible: std::nullopt cancels the question and ends the install as
    // aborted, an empty list picks no optional mod, and a filled list holds the names of the mods
    // to install. The default is the empty list, so a test without optional mods need not set it.
    std::optional<QStringList> optionalAnswer = QStringList();
    // The loader version picked in the dialog; the default null string is an answer without a
    // choice.
    QString versionAnswer;
    // Not owned, and has to outlive the task. Left null, messages are still answered but not
    // recorded.
    QStringList* messages = nullptr;
    // Runs while each question is open, as the player's clicks elsewhere would.
    std::function<void()> whileAsked = [] {};

    // Ignores the mods on offer. The callback runs before the return, so from the task's side the
    // question is still unanswered while the callback acts.
    std::optional<QStringList> chooseOptionalMods(const PackVersion&, QList<VersionMod>) override
    {
        whileAsked();
        return optionalAnswer;
    }
    QString chooseVersion(std::shared_ptr<Meta::VersionList>, QString) override
    {
        whileAsked();
        return versionAnswer;
    }
    // The callback runs even when nothing is recorded, so a message counts as an open question
    // like the other two.
    void displayMessage(QString message) override
    {
        whileAsked();
        if (messages)
            messages->append(message);
    }
};

// Accepts or refuses; supplies the files it knows by name.
struct AtlFakeBlockedPrompt final : BlockedModsPrompt
{
    bool accept = true;
    // Local path by file name. A name that is not in the map yields an empty path, which
    // supplyBlockedMods() turns into an unmatched mod.
    QMap<QString, QString> files;
    std::function<void()> whileAsked = [] {};
    // Grows with each call, in the order the mods were handed over; a mod without a digest adds an
    // empty string, so positions still line up with the mods.
    QStringList askedDigests;
    // Matches by name alone, whatever the digest says, and returns `accept` even if some mods stay
    // unmatched. A test can therefore play a player who accepts an incomplete list, or a match the
    // install should not use.
    bool supplyBlockedMods(const QString&, const QString&, QList<BlockedMod>& mods, const QString&) override
    {
        whileAsked();
        for (const BlockedMod& mod : mods)
            askedDigests << mod.hash;
        // A second loop over non-const references: the answer travels back to the task through the
        // list itself.
        for (BlockedMod& mod : mods) {
            mod.localPath = files.value(mod.name);
            mod.matched = !mod.localPath.isEmpty();
        }
        return accept;
    }
};
}  // namespace

// One ATLauncher pack version installed through the instance list's staging, against a fake download
// host and the fake metadata server on 127.0.0.1.
class ATLPackInstallTaskTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // May be reset in the middle of a test to break the downloads still running; cleanup() copes
    // with the empty pointer.
    std::unique_ptr<LoopbackHttpServer> m_host;
    // Tasks get its address, so it has to stay in place while they live. init() assigns a fresh
    // value to it rather than creating a new object.
    AtlFakeBlockedPrompt m_blocked;
    QStringList m_messages;
    // Written by install() when the task finished without an abort. After a timeout or an abort it
    // still holds the value of an earlier install.
    QStringList m_warnings;
    // Absolute path of the instance the list last asked to select. An install that selects none
    // leaves it as it was, so game() is meaningful after a successful install.
    QString m_lastInstance;

    // The name in the path is the pack's name without its spaces and punctuation: the task is
    // given "Sky Factory 4!" and requests "SkyFactory4". Change the name passed to the task and
    // this path has to follow.
    static constexpr const char* versionsPath = "/atl/packs/SkyFactory4/versions/4.2.4/";

    // Describes a mod without routing it, for files that should not be requested or that need a
    // route of their own. With download "server" the address is relative to the host's base, so
    // file "a.jar" is fetched from /atl/mods/a.jar. Tests then bend single keys with insert(),
    // which replaces a value already there.
    static QJsonObject atlMod(const QString& name, const QString& file, const QString& type, const QByteArray& bytes)
    {
        return QJsonObject{{"name", name},
                           {"version", "1"},
                           {"url", "mods/" + file},
                           {"file", file},
                           {"md5", atlDigest(bytes, QCryptographicHash::Md5)},
                           {"download", "server"},
                           {"type", type},
                           {"client", true}};
    }
    // Serves a mod below the download host's "mods/" path.
    QJsonObject serveMod(const QString& name, const QString& file, const QString& type, const QByteArray& bytes)
    {
        // The route and the record share the same bytes, so the digest in the manifest fits what
        // the host sends. A test for a mismatch overwrites "md5" afterwards.
        m_host->route("GET", "/atl/mods/" + file, Response::ok(bytes));
        return atlMod(name, file, type, bytes);
    }
    // Sits at the one address where the task looks for the manifest of this pack and version, so
    // it has to be called before the install starts.
    void serveManifest(const QJsonObject& manifest)
    {
        m_host->route("GET", QString(versionsPath) + "Configs.json", Response::ok(QJsonDocument(manifest).toJson()));
    }
    // Counts mod and library requests since init(), over all installs of the test. Manifest and
    // config archive lie below /atl/packs/ and are left out: a log of Configs.json, mods/a.jar and
    // libs/b.jar gives 2.
    int modRequests() const
    {
        int count = 0;
        // Adds a bool per request; the two prefixes exclude each other, so a request counts once
        // at most.
        for (const LoopbackHttpServer::Request& request : m_host->requests())
            count += request.path.startsWith("/atl/mods/") || request.path.startsWith("/atl/libs/");
        return count;
    }

    // "ok" or the fail reason; "aborted" for an abort.
    QString install(std::unique_ptr<AtlFakeQuestions> questions = std::make_unique<AtlFakeQuestions>(),
                    InstallMode mode = InstallMode::Install)
    {
        // Has to happen before release() below, after which this function no longer holds the
        // object.
        questions->messages = &m_messages;
        // Shares the launcher's network and metadata services, so the downloads go through the
        // same cache that init() gave its base folder.
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        // The questions object is handed over for good, while the blocked mods prompt is lent by
        // address and stays a member of the test.
        auto* task = new PackInstallTask(services, questions.release(), &m_blocked, "Sky Factory 4!", "4.2.4", mode);
        task->setName(InstanceName("Sky Factory 4", "4.2.4"));
        task->setIconKey("atl");
        // From here the wrapper stands for the install: it is started, watched and asked for the
        // result, not the inner task.
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        // Both spies have to exist before the run, since a spy records nothing that was emitted
        // before it was made.
        QSignalSpy selected(m_launcher->instances(), &InstanceList::instanceSelectRequest);
        QSignalSpy aborted(staging.get(), &Task::aborted);
        // Checked first, because a task that is still running has no result to read. The distinct
        // text keeps a hang from passing as an ordinary failure in tests that accept several
        // reasons.
        if (!runToEnd(staging.get(), 20000))
            return "timed out";
        // The signal's first argument is the instance's folder name, so the full path is put
        // together with the instances folder.
        if (!selected.isEmpty())
            m_lastInstance = m_launcher->instancesPath() + '/' + selected.first().first().toString();
        // An abort has to be told apart before the success check, or it would come back as a fail
        // reason.
        if (!aborted.isEmpty())
            return "aborted";
        m_warnings = staging->warnings();
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    struct EarlyLook
    {
        QString result;              // as install() answers
        bool seen = false;           // `name` appeared below the instances folder
        bool laterWasThere = false;  // `later` existed when it did
    };
    // Installs, looking into the staging folder meanwhile for a file called `name`.
    EarlyLook installLookingFor(const QString& name, const QString& later)
    {
        EarlyLook look;
        QTimer timer;
        // Fires from the event loop that runs inside install(), so the look happens between the
        // task's own steps and without a second thread.
        connect(&timer, &QTimer::timeout, this, [&] {
            // The first sighting is final; a later look would find `later` present and overwrite
            // the evidence.
            if (look.seen)
                return;
            // Searches below the instances folder because the staging folder's name is not known
            // here. QDir::Hidden also lets the walk enter hidden folders, which it would skip
            // otherwise.
            QDirIterator it(m_launcher->instancesPath(), {name}, QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            // Both facts are taken in the same call: if `later` is absent now, the early file was
            // placed before the later download had landed.
            if (it.hasNext()) {
                look.seen = true;
                look.laterWasThere = QFileInfo::exists(later);
            }
        });
        // The interval has to be much shorter than the delay on the later file, 5 ms against 800
        // ms in the test that uses it, or the early state could be missed.
        timer.start(5);
        look.result = install();
        return look;
    }
    QString game(const QString& relative) const { return m_lastInstance + "/minecraft/" + relative; }
    // Has to name the same folder as the cache base registered in init(). Files there carry their
    // digest: Foo-1.2.jar is kept as Foo-1.2-<md5>.jar.
    QString cache(const QString& relative) const
    {
        return m_launcher->games().dataPath() + "/cache/ATLauncherPacks/" + relative;
    }
    // The patch files the install generated, as JSON objects.
    QList<QJsonObject> generatedPatches() const
    {
        // The order is whatever the folder walk yields, so callers have to tell the patches apart
        // by content, not by position.
        QList<QJsonObject> patches;
        QDirIterator it(m_lastInstance + "/patches", {"org.orvidex.atlauncher.*.json"}, QDir::Files);
        while (it.hasNext())
            patches << QJsonDocument::fromJson(readFile(it.next())).object();
        return patches;
    }

    // The smallest manifest that installs: no loader, no mods, and noConfigs so that no
    // Configs.zip is requested. Tests that want the config archive set noConfigs back to false and
    // route it.
    static QJsonObject baseManifest()
    {
        return QJsonObject{{"version", "4.2.4"}, {"minecraft", "1.20.1"}, {"noConfigs", true}};
    }

private Q_SLOTS:
    // Runs before every test function and again for each data row, so no row sees the instances,
    // requests or cache of another.
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        m_host = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_host->start());
        SettingsObject* settings = m_launcher->globalSettings();
        // Registered here only if the launcher's settings do not have it yet; set() below relies
        // on it being there.
        if (!settings->contains(downloadUrlOverride.name()))
            settings->registerSetting(downloadUrlOverride.name(), QString());
        // The trailing slash matters: manifest addresses such as "mods/a.jar" are appended to this
        // base, which gives /atl/mods/a.jar.
        settings->set(downloadUrlOverride.name(), m_host->url("/atl/").toString());
        // The task stores its downloads under this cache name. Without the base there would be no
        // folder to resolve its entries against.
        m_launcher->services().net()->metacache()->addBase("ATLauncherPacks",
                                                           m_launcher->games().dataPath() + "/cache/ATLauncherPacks");
        // Also drops a callback left by the previous test, whose captured local variables are gone
        // by now.
        m_blocked = AtlFakeBlockedPrompt();
        m_messages.clear();
        m_lastInstance.clear();
    }
    // The launcher goes first, so that nothing of it is left using the host when the host is taken
    // down.
    void cleanup()
    {
        m_launcher.reset();
        m_host.reset();
    }

    void installsConfigsModsLibrariesAndComponents()
    {
        // Holds mods/Foo-1.2.jar on purpose: a downloaded mod of that name follows, and the test
        // checks which of the two ends up in the game folder.
        const QByteArray configs = atlZip({ArchiveFixture::file("config/a.cfg", "from configs"),
                                           ArchiveFixture::file("mods/Foo-1.2.jar", "old foo")});
        m_host->route("GET", QString(versionsPath) + "Configs.zip", Response::ok(configs));
        const QByteArray foo = "foo mod";
        const QByteArray jarMod = "jar mod";
        const QByteArray dependency = "dependency";
        // One file inside the folder to extract and one outside it. With extractFolder "/config"
        // and extractTo "root", config/maps.cfg lands as maps.cfg in the game folder and
        // other/x.txt is left out.
        const QByteArray maps =
            atlZip({ArchiveFixture::file("config/maps.cfg", "maps"), ArchiveFixture::file("other/x.txt", "x")});
        const QByteArray guava = "guava bytes";
        m_host->route("GET", "/atl/libs/guava-17.0.jar", Response::ok(guava));
        QJsonObject extract = serveMod("Maps", "maps.zip", "extract", maps);
        extract.insert("extractTo", "root");
        extract.insert("extractFolder", "/config");
        // Has no route, because a mod with "client" false should not be requested at all; the
        // request count below confirms it.
        QJsonObject serverOnly = atlMod("Server", "server.jar", "mods", "s");
        serverOnly.insert("client", false);
        // One manifest that touches each kind of content at once: config archive, recommended
        // loader, extra arguments, messages, a library and the mod types "mods", "jar",
        // "depandency" and "extract". The spelling "depandency" is the value the task recognises,
        // so it must not be tidied up.
        QJsonObject manifest{
            {"version", "4.2.4"},
            {"minecraft", "1.20.1"},
            {"configs", QJsonObject{{"filesize", 1}, {"sha1", atlDigest(configs, QCryptographicHash::Sha1)}}},
            {"loader", QJsonObject{{"type", "forge"}, {"metadata", QJsonObject{{"recommended", true}}}}},
            {"extraArguments", QJsonObject{{"arguments", "--tweakClass com.example.Tweaker --foo bar"}}},
            {"messages", QJsonObject{{"install", "Welcome"}, {"update", "Updated"}}},
            {"libraries", QJsonArray{QJsonObject{{"url", "libs/guava-17.0.jar"},
                                                 {"file", "guava-17.0.jar"},
                                                 {"server", "com/google/guava/guava/17.0/guava-17.0.jar"},
                                                 {"md5", atlDigest(guava, QCryptographicHash::Md5)},
                                                 {"download", "server"}}}},
            {"mods", QJsonArray{serveMod("Foo", "Foo-1.2.jar", "mods", foo), serveMod("J", "j.jar", "jar", jarMod),
                                serveMod("Dep", "dep.jar", "depandency", dependency), extract, serverOnly}}};
        serveManifest(manifest);

        // The counter is static and keeps what earlier tests added, so only the difference over
        // this install says something.
        const qint64 deferredBefore = StagedBatch::deferredData();
        QCOMPARE(install(), QString("ok"));
        QCOMPARE(m_messages, QStringList{"Welcome"});
        // The cache's copies of the mods wait for its save: the instance holds its own. The configs and the
        // libraries are used from the cache itself.
        QCOMPARE(StagedBatch::deferredData() - deferredBefore,
                 foo.size() + jarMod.size() + dependency.size() + maps.size());
        QCOMPARE(m_host->requestCount(QString(versionsPath) + "Configs.zip"), 1);
        QCOMPARE(m_host->requestCount("/atl/mods/server.jar"), 0);
        // The config archive is cached by pack and version, not by digest: SkyFactory4/4.2.4.zip.
        QVERIFY(QFileInfo::exists(cache("Configs/SkyFactory4/4.2.4.zip")));
        QCOMPARE(readFile(cache("Foo-1.2-" + atlDigest(foo, QCryptographicHash::Md5) + ".jar")), foo);

        // The mod copy replaces what the config archive put at the same path.
        QCOMPARE(readFile(game("mods/Foo-1.2.jar")), foo);
        QCOMPARE(readFile(game("config/a.cfg")), QByteArray("from configs"));
        // A "depandency" mod goes into a subfolder of mods named after the game version.
        QCOMPARE(readFile(game("mods/1.20.1/dep.jar")), dependency);
        QCOMPARE(readFile(game("maps.cfg")), QByteArray("maps"));
        QVERIFY(!QFileInfo::exists(game("x.txt")) && !QFileInfo::exists(game("other/x.txt")));

        INIFile cfg;
        QVERIFY(loadFixtureIni(cfg, m_lastInstance + "/instance.cfg"));
        QCOMPARE(cfg.get("ManagedPackType", QString()).toString(), QString("atlauncher"));
        QCOMPARE(cfg.get("ManagedPackID", QString()).toString(), QString("SkyFactory4"));
        QCOMPARE(cfg.get("ManagedPackVersionName", QString()).toString(), QString("4.2.4"));
        QCOMPARE(cfg.get("name", QString()).toString(), InstanceName("Sky Factory 4", "4.2.4").name());

        // The order of the components is part of the result: a generated patch first, then the
        // game, the loader and the jar mod, and the second generated patch last.
        const QStringList components = packComponents(m_lastInstance);
        QCOMPARE(components.size(), 5);
        QVERIFY2(components.at(0).startsWith("org.orvidex.atlauncher."), qPrintable(components.join('|')));
        QCOMPARE(components.at(1), QString("net.minecraft 1.20.1 important"));
        // The manifest names no version but asks for the recommended one, which the fake metadata
        // resolves to 47.1.0.
        QCOMPARE(components.at(2), QString("net.minecraftforge 47.1.0"));
        QVERIFY(components.at(3).startsWith("custom.jarmod."));
        QVERIFY(components.at(4).startsWith("org.orvidex.atlauncher."));
        // Both generated patches share a prefix, so their ids, the text before the first space,
        // have to differ or one would replace the other.
        QVERIFY(components.at(0).section(' ', 0, 0) != components.at(4).section(' ', 0, 0));

        const QList<QJsonObject> patches = generatedPatches();
        QCOMPARE(patches.size(), 2);
        // The patch with a "libraries" key is the library patch, whichever of the two files the
        // folder walk returned first.
        const QJsonObject libraries = patches.at(0).contains("libraries") ? patches.at(0) : patches.at(1);
        const QJsonObject pack = patches.at(0).contains("libraries") ? patches.at(1) : patches.at(0);
        QCOMPARE(libraries.value("name").toString(), QString("Sky Factory 4! 4.2.4 (libraries)"));
        const QJsonObject library = libraries.value("libraries").toArray().first().toObject();
        // The coordinate is derived from the "server" path:
        // com/google/guava/guava/17.0/guava-17.0.jar splits into group com.google.guava, artifact
        // guava and version 17.0.
        QCOMPARE(library.value("name").toString(), QString("com.google.guava:guava:17.0"));
        const QJsonObject artifact = library.value("downloads").toObject().value("artifact").toObject();
        // The manifest gives only an MD5 for the library, so SHA-1 and size have to be worked out
        // from the downloaded file.
        QCOMPARE(artifact.value("sha1").toString(), atlDigest(guava, QCryptographicHash::Sha1));
        QCOMPARE(artifact.value("size").toInt(), guava.size());
        QCOMPARE(artifact.value("url").toString(), m_host->url("/atl/libs/guava-17.0.jar").toString());
        // The class after --tweakClass is taken out of the extra arguments and becomes a tweaker;
        // no main class is set for this manifest.
        QCOMPARE(pack.value("+tweakers").toArray(), QJsonArray{"com.example.Tweaker"});
        QVERIFY(!pack.contains("mainClass"));
    }

    // Each row spoils one thing, in the mod or in the library, and leaves the other record good.
    // The reason then belongs to that one fault alone.
    void refusedBeforeAnyModRequest_data()
    {
        QTest::addColumn<QJsonObject>("mod");
        QTest::addColumn<QJsonObject>("library");
        QTest::addColumn<QString>("reason");
        const QJsonObject good = atlMod("Good", "good.jar", "mods", "good");
        QJsonObject climbing = atlMod("Climber", "../../x.jar", "mods", "x");
        // With download "direct" the address is used as it stands instead of being appended to the
        // host's base, so its scheme has to be checked: a file: address would read from the local
        // disk.
        QJsonObject fileUrl = atlMod("Local", "l.jar", "mods", "l");
        fileUrl.insert("download", "direct");
        fileUrl.insert("url", "file:///etc/passwd");
        QJsonObject torrent = atlMod("T", "t.jar", "mods", "t");
        torrent.insert("download", "torrent");
        QJsonObject weird = atlMod("W", "w.jar", "weird", "w");
        QJsonObject extractWeird = atlMod("E", "e.zip", "extract", "e");
        extractWeird.insert("extractTo", "nowhere");
        // Three characters where an MD5 digest has 32.
        QJsonObject badMd5 = atlMod("M", "m.jar", "mods", "m");
        badMd5.insert("md5", "abc");
        // "server" needs at least a group, an artifact and a version to form a coordinate; "a/b/c"
        // is the shortest form with all three.
        const QJsonObject goodLibrary{{"url", "libs/g.jar"},
                                      {"file", "g-1.jar"},
                                      {"server", "a/b/c"},
                                      {"md5", atlDigest("g", QCryptographicHash::Md5)},
                                      {"download", "server"}};
        QJsonObject climbingLibrary = goodLibrary;
        climbingLibrary.insert("server", "a/../b/c");
        // "browser" is a known type for mods, where it leads to the blocked mods prompt, but it is
        // refused for a library.
        QJsonObject browserLibrary = goodLibrary;
        browserLibrary.insert("download", "browser");

        QTest::newRow("file name that climbs")
            << climbing << goodLibrary << "The file of mod Climber is not a plain file name: ../../x.jar";
        QTest::newRow("direct file: address")
            << fileUrl << goodLibrary << "The address of mod Local is not a web address: file:///etc/passwd";
        QTest::newRow("unknown download type") << torrent << goodLibrary << "Unknown download type: torrent";
        QTest::newRow("unknown mod type") << weird << goodLibrary << "Unknown mod type: weird";
        QTest::newRow("unknown extract folder") << extractWeird << goodLibrary << "Unknown mod type: nowhere";
        QTest::newRow("md5 that is no digest") << badMd5 << goodLibrary << "The MD5 of mod M is not an MD5 digest: abc";
        QTest::newRow("library coordinate that climbs")
            << good << climbingLibrary << "Failed to create libraries component";
        QTest::newRow("library from the browser")
            << good << browserLibrary << "Unknown or unsupported download type: browser";
    }
    void refusedBeforeAnyModRequest()
    {
        QFETCH(QJsonObject, mod);
        QFETCH(QJsonObject, library);
        QFETCH(QString, reason);
        // Routed so that a premature download would succeed; the request count, not a download
        // error, has to show that none was tried.
        m_host->route("GET", "/atl/mods/good.jar", Response::ok("good"));
        QJsonObject manifest = baseManifest();
        // The good mod stands first. A task that checked each mod just before fetching it would
        // already have requested good.jar when it reached the bad one.
        manifest.insert("mods", QJsonArray{atlMod("Good", "good.jar", "mods", "good"), mod});
        manifest.insert("libraries", QJsonArray{library});
        serveManifest(manifest);
        QCOMPARE(install(), reason);
        QCOMPARE(modRequests(), 0);
        // A refused install leaves no instance in the list, not even an empty one.
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    void manifestAndLoaderFailures_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("reason");
        // The base manifest with one key added or replaced, so the row's failure can be traced to
        // that key.
        const auto with = [](const QString& key, const QJsonValue& value) {
            QJsonObject manifest = baseManifest();
            manifest.insert(key, value);
            return QJsonDocument(manifest).toJson();
        };
        // An object that is opened and not closed, so parsing fails before any key is looked at.
        QTest::newRow("not JSON")
            << QByteArray("{") << "Could not understand pack manifest:\nATLauncher answered with something unreadable.";
        QTest::newRow("loader without metadata")
            << with("loader", QJsonObject{{"type", "forge"}})
            << "Could not understand pack manifest:\n'metadata's parent does not contain 'metadata'";
        QTest::newRow("unknown game") << with("minecraft", "1.99")
                                      << "Failed to get local metadata index for 'net.minecraft' v1.99";
        QTest::newRow("unknown loader") << with("loader", QJsonObject{{"type", "quilt"},
                                                                      {"metadata", QJsonObject{{"version", "1"}}}})
                                        << "Unknown loader type: quilt";
        QTest::newRow("no loader version")
            << with("loader", QJsonObject{{"type", "forge"}, {"metadata", QJsonObject{}}})
            << "No loader version set for modpack!";
        // The loader type is known, but the fake metadata has no recommended version of it for
        // game version 1.20.1, so the lookup comes back empty.
        QTest::newRow("no recommended loader for the game")
            << with("loader", QJsonObject{{"type", "neoforge"}, {"metadata", QJsonObject{{"recommended", true}}}})
            << "Failed to find version for neoforge loader";
        QTest::newRow("nothing chosen") << with("loader", QJsonObject{{"type", "forge"},
                                                                      {"metadata", QJsonObject{{"choose", true}}}})
                                        << "No loader version set for modpack!";
    }
    void manifestAndLoaderFailures()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, reason);
        // Routes raw bytes rather than using serveManifest(), because one row is not JSON and
        // cannot be built from an object.
        m_host->route("GET", QString(versionsPath) + "Configs.json", Response::ok(manifest));
        QCOMPARE(install(), reason);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    void aChosenLoaderVersionIsInstalled()
    {
        QJsonObject manifest = baseManifest();
        manifest.insert("loader", QJsonObject{{"type", "forge"}, {"choose", true}, {"metadata", QJsonObject{}}});
        serveManifest(manifest);
        auto questions = std::make_unique<AtlFakeQuestions>();
        // Differs from the recommended 47.1.0, so the component list below shows that the player's
        // answer was used and not a default.
        questions->versionAnswer = "47.0.0";
        QCOMPARE(install(std::move(questions)), QString("ok"));
        QCOMPARE(packComponents(m_lastInstance),
                 (QStringList{"net.minecraft 1.20.1 important", "net.minecraftforge 47.0.0"}));
        // Patches are generated for libraries and extra arguments; this manifest has neither.
        QVERIFY(generatedPatches().isEmpty());
    }

    // An empty reason means that the wording comes from the network layer and is not pinned; the
    // test then accepts any failure other than a timeout.
    void badDownloadsAndArchivesFail_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong mod bytes") << "mod"
                                         << "";
        QTest::newRow("wrong library bytes") << "library"
                                             << "";
        QTest::newRow("decomp file that climbs") << "decomp"
                                                 << "Failed to extract mods...";
        QTest::newRow("damaged config archive") << "configs"
                                                << "Failed to extract configs";
        QTest::newRow("a link in the config archive") << "config link"
                                                      << "Failed to extract configs";
        QTest::newRow("a link in a mod's archive") << "archive link"
                                                   << "Failed to extract mods...";
    }
    void badDownloadsAndArchivesFail()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QJsonObject manifest = baseManifest();
        // The mod that the rows about configs and libraries install beside their own fault. It is
        // sound, so it cannot be the cause of the failure there.
        QJsonObject mod = serveMod("Foo", "Foo.jar", "mods", "foo");
        if (what == "mod")
            mod.insert("md5", atlDigest("other bytes", QCryptographicHash::Md5));
        if (what == "decomp") {
            // The archive itself is harmless; the climbing path is in the manifest's decompFile,
            // which names where the content goes.
            mod = serveMod("D", "d.zip", "decomp", atlZip({ArchiveFixture::file("a.jar", "a")}));
            mod.insert("decompType", "mods");
            mod.insert("decompFile", "../../evil.jar");
        }
        if (what == "library") {
            // The host sends "served" while the record holds the MD5 of "expected", so the
            // download arrives in full and fails only at its digest.
            m_host->route("GET", "/atl/libs/l.jar", Response::ok("served"));
            manifest.insert("libraries", QJsonArray{QJsonObject{{"url", "libs/l.jar"},
                                                                {"file", "l-1.jar"},
                                                                {"server", "org/l/l/1/l-1.jar"},
                                                                {"md5", atlDigest("expected", QCryptographicHash::Md5)},
                                                                {"download", "server"}}});
        }
        if (what == "configs") {
            manifest.insert("noConfigs", false);
            // The manifest has no "configs" digest here, so the download has nothing to be checked
            // against and the damage shows when the archive is unpacked.
            m_host->route("GET", QString(versionsPath) + "Configs.zip", Response::ok("not a zip"));
        }
        // Links that stay inside the game folder, which the game never needs.
        if (what == "config link") {
            manifest.insert("noConfigs", false);
            m_host->route("GET", QString(versionsPath) + "Configs.zip",
                          Response::ok(atlZip({ArchiveFixture::file("config/a.cfg", "a"),
                                               ArchiveFixture::symlink("config/b.cfg", "a.cfg")})));
        }
        if (what == "archive link") {
            // The second archive entry is a link to the first. Its target stays within the folder,
            // yet the whole install fails rather than skipping the link.
            mod = serveMod("E", "e.zip", "extract",
                           atlZip({ArchiveFixture::file("a.cfg", "a"), ArchiveFixture::symlink("b.cfg", "a.cfg")}));
            mod.insert("extractTo", "root");
        }
        manifest.insert("mods", QJsonArray{mod});
        serveManifest(manifest);
        const QString result = install();
        // The timeout has to be ruled out by name, since it is neither "ok" nor empty and would
        // pass for a failure.
        if (reason.isEmpty())
            QVERIFY2(result != "ok" && !result.isEmpty() && result != "timed out", qPrintable(result));
        else
            QCOMPARE(result, reason);
        QCOMPARE(m_launcher->instances()->count(), 0);
        // The climbing decompFile must not have put anything outside the instances folder.
        QVERIFY(!QFileInfo::exists(m_launcher->instancesPath() + "/../evil.jar"));
    }

    // Archives are unpacked as soon as they are all there, and a mod that has landed is copied, while later mods
    // still download.
    void placedWhileLaterModsDownload_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("placed");  // where the early mod's file lands in the game folder
        QTest::newRow("archive unpacked") << true << "early.txt";
        QTest::newRow("mod copied") << false << "mods/early.jar";
    }
    void placedWhileLaterModsDownload()
    {
        QFETCH(bool, archive);
        QFETCH(QString, placed);
        QJsonObject early;
        if (archive) {
            early = serveMod("Cfg", "cfg.zip", "extract", atlZip({ArchiveFixture::file("config/early.txt", "early")}));
            early.insert("extractTo", "root");
            early.insert("extractFolder", "/config");
        } else {
            early = serveMod("Early", "early.jar", "mods", "early");
        }
        const QByteArray slowBytes = "slow";
        // 800 ms leave the timer's 5 ms looks ample time to see the early file. The record is
        // built with atlMod() because serveMod() would add a route without the delay.
        m_host->route("GET", "/atl/mods/slow.jar", Response::ok(slowBytes).delayed(800));
        const QJsonObject slow = atlMod("Slow", "slow.jar", "mods", slowBytes);
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", QJsonArray{early, slow});
        serveManifest(manifest);

        // The second name is the slow mod's place in the download cache; its absence at the first
        // sighting proves that the early file did not wait for the whole job.
        const EarlyLook look = installLookingFor(
            QFileInfo(placed).fileName(), cache("slow-" + atlDigest(slowBytes, QCryptographicHash::Md5) + ".jar"));
        QCOMPARE(look.result, QString("ok"));
        QVERIFY(look.seen);
        QVERIFY(!look.laterWasThere);
        QCOMPARE(readFile(game(placed)), QByteArray("early"));
        QCOMPARE(readFile(game("mods/slow.jar")), slowBytes);
    }

    // Two mods of one file name keep the placement's order, whichever of them lands first.
    void modsOfOneNameKeepThePlacementOrder()
    {
        QByteArray first = "one";
        QByteArray last = "two";
        // The local files are walked in ascending order, and their names end in the MD5: the last one wins.
        if (atlDigest(first, QCryptographicHash::Md5) > atlDigest(last, QCryptographicHash::Md5))
            std::swap(first, last);
        // Listed first and answered at once, while the other mod is listed last and arrives 500 ms
        // later. Manifest order and arrival order would both let the loser overwrite it, so only
        // the sorted order can produce the expected content.
        const QJsonObject winner = serveMod("Winner", "Same.jar", "mods", last);
        m_host->route("GET", "/atl/mods/loser/Same.jar", Response::ok(first).delayed(500));
        // Both records have the file name Same.jar but different digests, so they share a target
        // in mods and still have separate cache files. The address needs its own path for the host
        // to tell them apart.
        QJsonObject loser = atlMod("Loser", "Same.jar", "mods", first);
        loser.insert("url", "mods/loser/Same.jar");
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", QJsonArray{winner, loser});
        serveManifest(manifest);
        QCOMPARE(install(), QString("ok"));
        QCOMPARE(readFile(game("mods/Same.jar")), last);
    }

    // A copied mod replaces what an archive put at its place, even when the archive arrives last.
    void aCopiedModWinsOverALateArchive()
    {
        QJsonObject extract =
            serveMod("Pack", "pack.zip", "extract", atlZip({ArchiveFixture::file("inner/Foo.jar", "from archive")}));
        // Routes the same path again, now with a delay, so the archive comes after Foo.jar. The
        // record's digest was taken from the first build of the archive, so both builds have to
        // give identical bytes.
        m_host->route("GET", "/atl/mods/pack.zip",
                      Response::ok(atlZip({ArchiveFixture::file("inner/Foo.jar", "from archive")})).delayed(300));
        // inner/Foo.jar loses its folder and goes to mods, which gives mods/Foo.jar, the same
        // target as the copied mod.
        extract.insert("extractTo", "mods");
        extract.insert("extractFolder", "/inner");
        const QJsonObject foo = serveMod("Foo", "Foo.jar", "mods", "copied");
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", QJsonArray{extract, foo});
        serveManifest(manifest);
        QCOMPARE(install(), QString("ok"));
        QCOMPARE(readFile(game("mods/Foo.jar")), QByteArray("copied"));
    }

    // The dialog matches a local file by its MD5: a record without one is named, and so is every file left out.
    void blockedFilesComeFromThePrompt_data()
    {
        // `accept` is the player's answer, `digest` says whether the found file's record has an
        // MD5, and `installed` whether b.jar reaches the instance.
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("digest");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QStringList>("warnings");
        const QString notSupplied = "The blocked file %1 was not supplied and is missing from the instance.";
        QTest::newRow("refused") << false << true << "Unknown download type: browser" << false << QStringList();
        QTest::newRow("accepted, one file found")
            << true << true << "ok" << true << QStringList{notSupplied.arg("c.jar")};
        // The fake prompt reports b.jar as matched by its name, but without a digest the file is
        // not used: it is left out and named in two warnings.
        QTest::newRow("accepted, the found one without a digest")
            << true << false << "ok" << false
            << QStringList{
                   "ATLauncher gives no MD5 digest for the blocked file b.jar, so no local file can be matched "
                   "to it.",
                   notSupplied.arg("c.jar"), notSupplied.arg("b.jar")};
    }
    void blockedFilesComeFromThePrompt()
    {
        QFETCH(bool, accept);
        QFETCH(bool, digest);
        QFETCH(QString, result);
        QFETCH(bool, installed);
        QFETCH(QStringList, warnings);
        // Plays the folder into which the player downloaded the file by hand.
        QTemporaryDir downloads;
        writeFile(downloads.filePath("b.jar"), "by hand");
        m_blocked.accept = accept;
        m_blocked.files.insert("b.jar", downloads.filePath("b.jar"));
        QJsonObject found = atlMod("B", "b.jar", "mods", "by hand");
        found.insert("download", "browser");
        // The .invalid domain is reserved and does not resolve, so the address can be shown to the
        // player but not fetched.
        found.insert("url", "https://example.invalid/b");
        if (!digest)
            found.remove("md5");
        QJsonObject missing = atlMod("C", "c.jar", "mods", "c");
        missing.insert("download", "browser");
        missing.insert("url", "https://example.invalid/b");
        QJsonObject manifest = baseManifest();
        // The missing file comes first, which fixes the order of the digests the prompt records:
        // c.jar, then b.jar.
        manifest.insert("mods", QJsonArray{missing, found});
        serveManifest(manifest);
        QCOMPARE(install(), result);
        // Compared before the early return, as the prompt is asked in the refused row too. A
        // record without a digest reaches the prompt with an empty hash.
        QCOMPARE(m_blocked.askedDigests,
                 (QStringList{atlDigest("c", QCryptographicHash::Md5),
                              digest ? atlDigest("by hand", QCryptographicHash::Md5) : QString()}));
        // A refusal creates no instance, so there are no warnings or files to look at.
        if (!accept)
            return;
        // Checks that each expected warning is present and leaves room for others.
        for (const QString& warning : warnings)
            QVERIFY2(m_warnings.contains(warning), qPrintable(m_warnings.join('\n')));
        QCOMPARE(QFileInfo::exists(game("mods/b.jar")), installed);
        if (installed)
            QCOMPARE(readFile(game("mods/b.jar")), QByteArray("by hand"));
        QVERIFY(!QFileInfo::exists(game("mods/c.jar")));
    }

    void optionalModsFollowTheChoice()
    {
        QJsonObject chosen = serveMod("Chosen", "chosen.jar", "mods", "chosen");
        chosen.insert("optional", true);
        QJsonObject left = serveMod("Left", "left.jar", "mods", "left");
        left.insert("optional", true);
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", QJsonArray{chosen, left});
        serveManifest(manifest);

        auto cancelling = std::make_unique<AtlFakeQuestions>();
        // Cancelling the choice is not the same as choosing nothing: it aborts the whole install.
        cancelling->optionalAnswer = std::nullopt;
        QCOMPARE(install(std::move(cancelling)), QString("aborted"));
        // Has to stand before the second install, because the host's request log runs on through
        // both.
        QCOMPARE(modRequests(), 0);

        auto choosing = std::make_unique<AtlFakeQuestions>();
        choosing->optionalAnswer = QStringList{"Chosen"};
        QCOMPARE(install(std::move(choosing)), QString("ok"));
        QCOMPARE(readFile(game("mods/chosen.jar")), QByteArray("chosen"));
        // A mod the player left out is not downloaded either, rather than downloaded and then
        // dropped.
        QCOMPARE(m_host->requestCount("/atl/mods/left.jar"), 0);
    }
    // A manifest of hundreds of mods is read off the window's thread: a parse of its size there fails the test.
    void aLargeManifestIsReadOnThePool_data()
    {
        // `optionalChosen` is -1 when the mods are not optional; otherwise the mods are optional
        // and that many of them, from the start of the list, are chosen.
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("optionalChosen");
        QTest::newRow("400 mods") << 400 << -1;
        QTest::newRow("400 optional mods, 150 chosen") << 400 << 150;
    }
    void aLargeManifestIsReadOnThePool()
    {
        QFETCH(int, mods);
        QFETCH(int, optionalChosen);
        QJsonArray entries;
        QStringList chosen;
        for (int i = 0; i < mods; ++i) {
            const QString file = QString("mod-%1.jar").arg(i);
            // Each file contains its own name, so every mod has its own digest and a mix-up
            // between files would show in the content.
            QJsonObject mod = serveMod(QString("Mod %1").arg(i), file, "mods", file.toUtf8());
            mod.insert("description", QString("A mod that adds %1 things to the game.").arg(i));
            if (optionalChosen >= 0)
                mod.insert("optional", true);
            // With -1 this holds for no index, so the list of chosen names stays empty.
            if (i < optionalChosen)
                chosen << mod.value("name").toString();
            entries.append(mod);
        }
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", entries);
        // Guards the premise of the test: a manifest that shrank below 64 KiB would no longer
        // stand for a large one.
        QVERIFY(QJsonDocument(manifest).toJson().size() > 64 * 1024);
        serveManifest(manifest);

        auto questions = std::make_unique<AtlFakeQuestions>();
        questions->optionalAnswer = chosen;
        QCOMPARE(install(std::move(questions)), QString("ok"));
        // 400 in the first row, 150 in the second; requests and installed files both have to match
        // it.
        const int installed = optionalChosen >= 0 ? optionalChosen : mods;
        QCOMPARE(modRequests(), installed);
        QCOMPARE(QDir(game("mods")).entryList(QDir::Files).size(), installed);
        QCOMPARE(readFile(game("mods/mod-0.jar")), QByteArray("mod-0.jar"));
    }

    // A task that goes while its manifest is read leaves the read's answer unapplied: no message, no next step.
    void aTaskGoneWhileReadingDropsTheAnswer()
    {
        // 3000 records make the read last long enough for the task to go in the meantime. They
        // need no routes, as the install must not get as far as the mods.
        QJsonArray entries;
        for (int i = 0; i < 3000; ++i)
            entries.append(atlMod(QString("Mod %1").arg(i), QString("mod-%1.jar").arg(i), "mods", "m"));
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", entries);
        // The message would be shown as soon as the manifest is applied, which makes it a witness
        // that the answer was used.
        manifest.insert("messages", QJsonObject{{"install", "Welcome"}});
        serveManifest(manifest);
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        auto questions = std::make_unique<AtlFakeQuestions>();
        questions->messages = &m_messages;
        auto* task = new PackInstallTask(services, questions.release(), &m_blocked, "Sky Factory 4!", "4.2.4",
                                         InstallMode::Install);
        task->setName(InstanceName("Sky Factory 4", "4.2.4"));
        auto staging = std::unique_ptr<InstanceStaging>(m_launcher->instances()->wrapInstanceTask(task));
        // The status may be reported more than once; the flag lets the removal be scheduled a
        // single time.
        bool reading = false;
        connect(task, &Task::status, this, [&](const QString& text) {
            // From the event loop, once the read has gone to the pool.
            if (text == "Reading the manifest..." && !reading) {
                reading = true;
                // Resetting the pointer right here would destroy the task inside its own signal.
                // The zero timer puts it off until the emit has returned.
                QTimer::singleShot(0, this, [&staging] { staging.reset(); });
            }
        });
        staging->start();
        QTRY_VERIFY_WITH_TIMEOUT(!staging, 10000);
        // First the read itself has to end on the pool, then the short wait below lets an answer
        // it posted reach the event loop. Checking earlier could pass merely because the answer
        // was still on its way.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QTest::qWait(50);
        QCOMPARE(m_messages, QStringList());
        // The one request is the manifest's own; no next step followed.
        QCOMPARE(m_host->requests().size(), 1);
    }

    // Abort takes effect only once a download has reported progress; the manifest fetch goes on.
    void abortStopsOnlyARunningDownload()
    {
        QJsonObject manifest = baseManifest();
        manifest.insert("noConfigs", false);
        // The delay keeps the manifest fetch open while the first abort is tried.
        m_host->route("GET", QString(versionsPath) + "Configs.json",
                      Response::ok(QJsonDocument(manifest).toJson()).delayed(300));
        // A body of 512 KiB sent slowly, so the download is still running and has reported
        // progress when the later aborts arrive.
        m_host->route("GET", QString(versionsPath) + "Configs.zip",
                      Response::ok(QByteArray(512 * 1024, 'x')).slow(4096, 20));
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        auto* task = new PackInstallTask(services, new AtlFakeQuestions, &m_blocked, "Sky Factory 4!", "4.2.4",
                                         InstallMode::Install);
        task->setName(InstanceName("Sky Factory 4", "4.2.4"));
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QSignalSpy aborted(staging.get(), &Task::aborted);
        QSignalSpy finished(staging.get(), &Task::finished);
        staging->start();
        // Asked during the manifest fetch, the abort is refused and the install continues, as the
        // request for Configs.zip below shows.
        QVERIFY(!staging->abort());
        QTRY_VERIFY_WITH_TIMEOUT(m_host->requestCount(QString(versionsPath) + "Configs.zip") > 0, 10000);
        // The job may answer false while its request winds down; what counts is that the task ends aborted.
        QTRY_VERIFY_WITH_TIMEOUT((staging->abort(), !finished.isEmpty()), 10000);
        // The loop above may have called abort() many times, but the signal may come just once.
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(m_launcher->instances()->count(), 0);
    }
    // The last copies run beside the instance's own files unless those need libraries; either way a copy that
    // fails fails the install.
    void aLastCopyThatFailsFailsTheInstall_data()
    {
        QTest::addColumn<bool>("library");
        QTest::newRow("beside the instance's files") << false;
        QTest::newRow("before the instance's files") << true;
    }
    void aLastCopyThatFailsFailsTheInstall()
    {
        QFETCH(bool, library);
        // Stays empty: the path given to the prompt points to a file that was never written, so
        // the match succeeds and the copy fails.
        QTemporaryDir downloads;
        // Matched by the prompt, gone when the copy runs.
        m_blocked.files.insert("gone.jar", downloads.filePath("gone.jar"));
        QJsonObject gone = atlMod("Gone", "gone.jar", "mods", "gone");
        gone.insert("download", "browser");
        gone.insert("url", "https://example.invalid/gone");
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", QJsonArray{serveMod("Foo", "Foo.jar", "mods", "foo"), gone});
        // A library changes when the last copies run in relation to the instance's own files, so
        // the row covers the other order with the same failure.
        if (library) {
            m_host->route("GET", "/atl/libs/l.jar", Response::ok("served"));
            manifest.insert("libraries", QJsonArray{QJsonObject{{"url", "libs/l.jar"},
                                                                {"file", "l-1.jar"},
                                                                {"server", "org/l/l/1/l-1.jar"},
                                                                {"md5", atlDigest("served", QCryptographicHash::Md5)},
                                                                {"download", "server"}}});
        }
        serveManifest(manifest);
        // The reason is the same in both orders, so the caller cannot tell them apart, and no
        // half-made instance is kept.
        QCOMPARE(install(), QString("Failed to extract mods..."));
        QCOMPARE(m_launcher->instances()->count(), 0);
    }

    // The player's abort while a question is open is refused; the install goes on with the answer.
    void abortIsRefusedWhileThePlayerIsAsked()
    {
        QTemporaryDir downloads;
        writeFile(downloads.filePath("b.jar"), "by hand");
        m_blocked.files.insert("b.jar", downloads.filePath("b.jar"));
        QJsonObject blocked = atlMod("B", "b.jar", "mods", "by hand");
        blocked.insert("download", "browser");
        blocked.insert("url", "https://example.invalid/b");
        QJsonObject optional = serveMod("Chosen", "chosen.jar", "mods", "chosen");
        optional.insert("optional", true);
        // The manifest raises each of the four questions once: a message, an optional mod, a
        // blocked file and a loader version.
        QJsonObject manifest = baseManifest();
        manifest.insert("messages", QJsonObject{{"install", "Welcome"}});
        manifest.insert("loader", QJsonObject{{"type", "forge"}, {"choose", true}, {"metadata", QJsonObject{}}});
        manifest.insert("mods", QJsonArray{optional, blocked});
        serveManifest(manifest);

        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        auto* questions = new AtlFakeQuestions;
        questions->optionalAnswer = QStringList{"Chosen"};
        questions->versionAnswer = "47.0.0";
        auto* task =
            new PackInstallTask(services, questions, &m_blocked, "Sky Factory 4!", "4.2.4", InstallMode::Install);
        task->setName(InstanceName("Sky Factory 4", "4.2.4"));
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        QList<bool> answers;
        // Calls abort() from inside the question and records its answer. The lambda refers to
        // local variables of this test, so it may run only while they live.
        questions->whileAsked = [&] { answers << staging->abort(); };
        // The same callback for the prompt; it stays in the member until init() replaces the fake.
        m_blocked.whileAsked = questions->whileAsked;
        QVERIFY(runToEnd(staging.get(), 20000));
        QVERIFY2(staging->wasSuccessful(), qPrintable(staging->failReason()));
        // The message, the optional mods, the blocked files, the loader version.
        QCOMPARE(answers, (QList<bool>{false, false, false, false}));
        QCOMPARE(m_launcher->instances()->count(), 1);
    }
    // A failure or an abort while an archive unpacks ends the task only once the unpacking stopped: the staging
    // folder goes with the task's end, and nothing may be written into it afterwards.
    void theEndWaitsForTheUnpacking_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::addColumn<QString>("result");
        QTest::newRow("a later mod fails") << false << "failed";
        QTest::newRow("the player aborts") << true << "aborted";
    }
    void theEndWaitsForTheUnpacking()
    {
        QFETCH(bool, abort);
        QFETCH(QString, result);
        // Enough entries to keep the unpacking busy for a while after it began.
        QList<ArchiveFixture::Entry> entries;
        // A small archive would be finished before the timer had a chance to act in the middle of
        // it.
        for (int i = 0; i < 4000; ++i)
            entries << ArchiveFixture::file(QString("many/%1.txt").arg(i), "x");
        QJsonObject many = serveMod("Many", "many.zip", "extract", atlZip(entries));
        many.insert("extractTo", "root");
        // Never answered while the test looks: the mod job is still running when the unpacking starts.
        m_host->route("GET", "/atl/mods/slow.jar", Response::ok("slow").delayed(30000));
        QJsonObject manifest = baseManifest();
        manifest.insert("mods", QJsonArray{many, atlMod("Slow", "slow.jar", "mods", "slow")});
        serveManifest(manifest);

        // A folder of the test's own instead of the list's staging: it stays after the task ended,
        // so leftovers can be counted.
        QTemporaryDir staging;
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        PackInstallTask task(services, new AtlFakeQuestions, &m_blocked, "Sky Factory 4!", "4.2.4",
                             InstallMode::Install);
        task.setName(InstanceName("Sky Factory 4", "4.2.4"));
        // Settings and staging path are given by hand, since no InstanceStaging wraps this task.
        task.setGlobalSettings(m_launcher->globalSettings());
        task.setStagingPath(staging.path());
        const auto unpackedFiles = [&] {
            int count = 0;
            QDirIterator it(staging.path(), QDir::Files, QDirIterator::Subdirectories);
            // next() moves the iterator on, so each file below the staging folder counts once.
            for (; it.hasNext(); it.next())
                ++count;
            return count;
        };
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            // The first entry on disk is the sign that unpacking has begun; until then the timer
            // keeps looking.
            if (!QFileInfo::exists(staging.filePath("minecraft/many/0.txt")))
                return;
            // Stopped before acting, so that abort or host removal happens a single time.
            look.stop();
            if (abort)
                QVERIFY(task.abort());
            else
                m_host.reset();
        });
        // Stays -1 if the task never finished, which the comparison with 0 below would catch.
        int atTheEnd = -1;
        // Counts inside the finished signal, the earliest moment at which the owner of the staging
        // folder could remove it.
        connect(&task, &Task::finished, this, [&] { atTheEnd = unpackedFiles(); });
        QSignalSpy aborted(&task, &Task::aborted);
        look.start(1);
        QVERIFY(runToEnd(&task, 20000));
        QCOMPARE(aborted.isEmpty() ? QString("failed") : QString("aborted"), result);
        QVERIFY(!task.wasSuccessful());
        // Stopped midway, the unpacking took back what it wrote, before the task ended and after.
        QCOMPARE(atTheEnd, 0);
        // Waits for work still on the pool, then counts again: a late write would show here though
        // the first count was 0.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCOMPARE(unpackedFiles(), 0);
    }

    // A task dropped while it unpacks the configs, then its staging folder's removal: the removal waits until the
    // unpacking has stopped at its next entry and taken back what it wrote, so nothing of it is left behind.
    void aDroppedExtractionEndsBeforeItsStagingFolderGoes()
    {
        const QByteArray configs =
            atlZip({ArchiveFixture::file("config/a.cfg", "a"), ArchiveFixture::file("config/b.cfg", "b"),
                    ArchiveFixture::file("config/c.cfg", "c")});
        m_host->route("GET", QString(versionsPath) + "Configs.zip", Response::ok(configs));
        QJsonObject manifest = baseManifest();
        manifest.insert("noConfigs", false);
        // The right digest, so the archive passes its check and the task gets as far as unpacking.
        manifest.insert("configs",
                        QJsonObject{{"filesize", 1}, {"sha1", atlDigest(configs, QCryptographicHash::Sha1)}});
        serveManifest(manifest);
        InstanceList& list = *m_launcher->instances();
        // Uses the list's real staging folder, because the list's removal of that folder is what
        // the test observes.
        const QString stagingPath = stagingFolderOf(list);
        QVERIFY(!stagingPath.isEmpty());
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        auto task = std::make_unique<PackInstallTask>(services, new AtlFakeQuestions, &m_blocked, "Sky Factory 4!",
                                                      "4.2.4", InstallMode::Install);
        task->setName(InstanceName("Sky Factory 4", "4.2.4"));
        task->setGlobalSettings(m_launcher->globalSettings());
        task->setStagingPath(stagingPath);
        // Held before the second entry, the first one written.
        HeldPoolRun run(2);
        // Has to be set before start(). The lambda holds its own copy of the point, and stops the
        // unpacking there on the pool thread until the run lets it go.
        task->setUnpackingHook([point = run.point()](const QString&) { point(); });
        task->start();
        // Gives up the task here; the pointer is empty from now on, and the helper drops the task
        // and checks the removal.
        removalWaitsForTheDroppedRun(list, std::move(task), run, stagingPath);
    }

    // An update over an earlier install's folder: its old mods go, kept files stay, the update text shows. An old
    // file that cannot go fails the update, named, rather than staying beside the new ones.
    void updateClearsTheEarlierInstallFirst_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("the old files go") << false;
        QTest::newRow("an old file cannot go") << true;
    }
    void updateClearsTheEarlierInstallFirst()
    {
        QFETCH(bool, locked);
        QJsonObject manifest = baseManifest();
        manifest.insert("messages", QJsonObject{{"install", "Welcome"}, {"update", "Updated"}});
        manifest.insert("mods", QJsonArray{serveMod("New", "new.jar", "mods", "new")});
        serveManifest(manifest);
        QTemporaryDir staging;
        // The two files of the earlier install: a mod, which the update has to clear, and the
        // player's options, which it has to keep.
        writeFile(staging.filePath("minecraft/mods/old.jar"), "old");
        writeFile(staging.filePath("minecraft/options.txt"), "options");
        // Filled only in the locked row, so in the other row the folder is untouched and the
        // checks on `mods` are skipped.
        std::optional<ImmutableFolder> mods;
        if (locked) {
            mods.emplace(staging.filePath("minecraft/mods"));
            // Without the file system feature or the rights for it the folder would not be locked
            // and the row would prove nothing, so it is skipped.
            if (!mods->isImmutable())
                QSKIP("This file system or these rights cannot make a folder immutable.");
        }
        PackServices services;
        services.net = m_launcher->services().net();
        services.metadata = m_launcher->services().metadata();
        auto* questions = new AtlFakeQuestions;
        questions->messages = &m_messages;
        PackInstallTask task(services, questions, &m_blocked, "Sky Factory 4!", "4.2.4", InstallMode::Update);
        task.setName(InstanceName("Sky Factory 4", "4.2.4"));
        task.setGlobalSettings(m_launcher->globalSettings());
        task.setStagingPath(staging.path());
        QVERIFY(runToEnd(&task, 20000));
        // Released before the first check: a failing check returns at once, and the temporary
        // folder can only be deleted when its mods folder is writable again.
        if (mods)
            mods->release();
        // Holds in both rows, so a failed update does not cost the player kept files either.
        QCOMPARE(readFile(staging.filePath("minecraft/options.txt")), QByteArray("options"));
        if (locked) {
            QVERIFY(!task.wasSuccessful());
            // The reason names the file by its path, so the player knows which one to deal with.
            QVERIFY2(task.failReason().contains("mods/old.jar"), qPrintable(task.failReason()));
            QVERIFY(QFileInfo::exists(staging.filePath("minecraft/mods/old.jar")));
            return;
        }
        QVERIFY2(task.wasSuccessful(), qPrintable(task.failReason()));
        // The update shows its own text and not the one for a first install, though the manifest
        // has both.
        QCOMPARE(m_messages, QStringList{"Updated"});
        QVERIFY(!QFileInfo::exists(staging.filePath("minecraft/mods/old.jar")));
        QCOMPARE(readFile(staging.filePath("minecraft/mods/new.jar")), QByteArray("new"));
    }
};

// Registers the class with the test runner. The moc file is included below because a Q_OBJECT
// class defined in a .cpp file needs its generated code in the same translation unit, after the
// class.
QUILL_TEST(ATLPackInstallTaskTest)
#include "ATLPackInstallTaskTest.moc"
