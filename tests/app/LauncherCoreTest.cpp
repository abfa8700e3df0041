#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "CountingRetryPrompt.h"
#include "InstancesLoadedHere.h"
#include "LauncherCoreFixture.h"
#include "LauncherDataFolder.h"
#include "TestRegistry.h"
#include "accounts/AccountList.h"
#include "app/LauncherCore.h"
#include "app/LauncherNetContext.h"
#include "app/LauncherSettingsObject.h"
#include "base/BuildConfig.h"
#include "instances/InstanceList.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/BlockedMod.h"
#include "net/HttpMetaCache.h"
#include "platform/WorkPool.h"
#include "resources/PixmapCache.h"
#include "tasks/DurableWrites.h"

namespace {
// Counts down when it goes, so a test sees that the core released what it was handed.
class CountedQuestions final : public InstanceQuestions
{
public:
    explicit CountedQuestions(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedQuestions() override { --m_alive; }
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::Cancel; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return false; }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return std::nullopt; }

private:
    int& m_alive;
};

class CountedBlockedMods final : public BlockedModsPrompt
{
public:
    explicit CountedBlockedMods(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedBlockedMods() override { --m_alive; }
    bool supplyBlockedMods(const QString&, const QString&, QList<BlockedMod>&, const QString&) override
    {
        return false;
    }

private:
    int& m_alive;
};
}  // namespace

// The core builds under QCoreApplication alone: the launcher's services need no widget.
class LauncherCoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The download cache's index, read while the start-up goes on, is in the cache once it is set up: a download
    // would not look at a cache that forgot its files.
    void theCacheHoldsWhatItsIndexListsOnceSetUp()
    {
        CoreFolder folder;
        const QJsonObject record{{"base", "general"},
                                 {"path", "index.json"},
                                 {"md5sum", "0"},
                                 {"etag", "\"e\""},
                                 {"eternal", true},
                                 {"last_changed_timestamp", 1},
                                 {"remote_changed_timestamp", ""}};
        const QJsonObject index{{"version", "1"}, {"entries", QJsonArray{record}}};
        QFile file(folder.data() + "/metacache");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(index).toJson());
        file.close();
        auto core = std::make_unique<LauncherCore>(LauncherCore::Folders{folder.data(), folder.data(), "", true});
        core->startReadingAhead();
        core->initSettings(nullptr);
        core->initNetwork(std::make_unique<CountingRetryPrompt>());
        core->initMetaCache();
        const MetaEntry::Ptr entry = core->netContext()->metacache()->getEntry("general", "index.json");
        QVERIFY(entry);
        QCOMPARE(entry->getETag(), QString("\"e\""));
    }

    // The settings and the accounts are read on the pool while the start-up goes on: the settings an older name
    // left are taken over, and an accounts file that cannot be used is moved aside and told, as by a read here.
    void filesReadAheadAreTakenOverOrSetAside()
    {
        CoreFolder folder;
        QVERIFY(LauncherDataFolder::write(folder.data() + "/lundra.cfg", "ConsoleMaxLines=1234\n"));
        QVERIFY(LauncherDataFolder::write(folder.data() + "/accounts.json", "{ not json"));
        LauncherCore core(LauncherCore::Folders{folder.data(), folder.data(), "", true});
        core.startReadingAhead();
        core.initSettings(nullptr);
        core.initNetwork(std::make_unique<CountingRetryPrompt>());
        core.initIcons();
        core.initInstances(nullptr, nullptr);
        QCOMPARE(core.settings()->get("ConsoleMaxLines").toInt(), 1234);
        QVERIFY(QFileInfo::exists(folder.data() + "/" + BuildConfig.settingsFileName));
        QCOMPARE(core.accounts()->count(), 0);
        QVERIFY(core.accounts()->fileProblem().contains("not valid JSON"));
        QVERIFY(!QFileInfo::exists(folder.data() + "/accounts.json"));
        QVERIFY(QFileInfo::exists(folder.data() + "/accounts-old.json"));
    }

    // The first-run questions ask whether the stored Java path names a program: looked up on the pool once the
    // settings are read, and a path stored since is not taken for found.
    void storedJavaIsLookedUpAhead()
    {
        CoreFolder folder;
        const QString java = folder.data() + "/bin/java";
        QVERIFY(LauncherDataFolder::write(java, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(java, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(LauncherDataFolder::write(folder.data() + "/" + BuildConfig.settingsFileName,
                                          "JavaPath=" + java.toUtf8() + "\n"));
        LauncherCore core(LauncherCore::Folders{folder.data(), folder.data(), "", true});
        QVERIFY(!core.storedJavaFound(java));
        core.initSettings(nullptr);
        QVERIFY(core.storedJavaFound(java));
        QVERIFY(!core.storedJavaFound(folder.data() + "/bin/other"));
        // The reads this test never takes end before the data folder goes.
        QVERIFY(Platform::workPool()->waitForDone(10000));
    }

    void startUpFillsTheServicesValue()
    {
        CoreFolder folder;
        QVERIFY(LauncherDataFolder::writeInstance(folder.data(), "inst", "Survival"));
        QVERIFY(LauncherDataFolder::writeOfflineAccount(folder.data()));
        int alive = 0;
        {
            auto core = std::make_unique<LauncherCore>(LauncherCore::Folders{folder.data(), folder.data(), "", true});
            core->initSettings(nullptr);
            QVERIFY(Installed<PixmapCache>::get());
            auto retry = std::make_unique<CountingRetryPrompt>();
            Net::RetryPrompt* retryPrompt = retry.get();
            core->initNetwork(std::move(retry));
            core->initIcons();
            core->initInstances(std::make_unique<CountedQuestions>(alive), std::make_unique<CountedBlockedMods>(alive));
            loadInstancesHere(*core->instances());
            core->initMetaCache();
            core->initTranslations(false);
            core->initServices();
            core->initTools();

            const LauncherServices& services = core->services();
            QCOMPARE(services.settings, core->settings());
            QCOMPARE(services.network, core->network());
            QVERIFY(services.metacache);
            QCOMPARE(services.net, core->netContext());
            QCOMPARE(services.metadata, core->metadata());
            QCOMPARE(services.instances, core->instances());
            QCOMPARE(services.accounts, core->accounts());
            QCOMPARE(services.icons, core->icons());
            QCOMPARE(services.javaList, core->javaList());
            QCOMPARE(services.instanceQuestions, core->instanceQuestions());
            QCOMPARE(services.blockedModsPrompt, core->blockedModsPrompt());
            QCOMPARE(services.mcedit, core->mcedit());
            QCOMPARE(services.profilers.keys(), (QStringList{"generic", "jprofiler", "jvisualvm"}));
            QVERIFY(services.settings && services.network && services.net && services.metadata && services.instances &&
                    services.accounts && services.icons && services.javaList && services.instanceQuestions &&
                    services.blockedModsPrompt && services.mcedit);
            QCOMPARE(core->netContext()->retryPrompt(), retryPrompt);

            // What the data folder holds is loaded.
            QCOMPARE(core->instances()->count(), 1);
            QVERIFY(core->instances()->getInstanceById("inst"));
            QCOMPARE(core->accounts()->count(), 1);
            QVERIFY(core->accounts()->getAccountByProfileName("Alex"));

            // A fresh data folder gets its settings file once the event loop runs.
            const QString settingsFile = core->settings()->filePath();
            QVERIFY(!QFileInfo::exists(settingsFile));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(settingsFile), 5000);
            QCOMPARE(alive, 2);
        }
        // The core releases the questions it was handed, and the pixmap cache it installed.
        QCOMPARE(alive, 0);
        QVERIFY(!Installed<PixmapCache>::get());
    }

    // The start has the instances read on the pool: the rows come after the call, then what waits for them
    // runs, and a later scan here adds nothing.
    void instancesLoadedMeanwhileComeAfterTheCall()
    {
        CoreFolder folder;
        QVERIFY(LauncherDataFolder::writeInstance(folder.data(), "inst", "Survival"));
        LauncherCore core(LauncherCore::Folders{folder.data(), folder.data(), "", true});
        core.initSettings(nullptr);
        core.initNetwork(std::make_unique<CountingRetryPrompt>());
        core.initIcons();
        core.initInstances(nullptr, nullptr);
        QList<int> rowsWhenTold;
        QObject receiver;
        core.loadInstancesMeanwhile(&receiver, [&] { rowsWhenTold.append(core.instances()->count()); });
        QCOMPARE(core.instances()->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rowsWhenTold, QList<int>{1}, 10000);
        loadInstancesHere(*core.instances());
        QCOMPARE(core.instances()->count(), 1);
        QVERIFY(core.instances()->getInstanceById("inst"));
    }

    void skinServicesFollowTheSettings_data()
    {
        QTest::addColumn<QString>("sessionOverride");
        QTest::addColumn<QString>("sessionServer");
        QTest::newRow("built-in session server") << QString() << BuildConfig.sessionServerUrl;
        QTest::newRow("overridden session server") << "http://127.0.0.1:9/session"
                                                   << "http://127.0.0.1:9/session";
    }
    void skinServicesFollowTheSettings()
    {
        QFETCH(QString, sessionOverride);
        QFETCH(QString, sessionServer);
        CoreFolder folder;
        const std::unique_ptr<LauncherCore> core = startCore(folder.data());
        core->settings()->set("SessionServerURLOverride", sessionOverride);
        core->settings()->set("SkinsDir", "my-skins");

        const SkinServices skins = core->skinServices();
        QCOMPARE(skins.sessionServer, sessionServer);
        QCOMPARE(skins.skinsDir, QString("my-skins"));
        QCOMPARE(skins.net, core->netContext());
        QCOMPARE(skins.gameServices, core->netContext()->signInHosts().gameServices);
    }
};

QUILL_TEST(LauncherCoreTest)
#include "LauncherCoreTest.moc"
