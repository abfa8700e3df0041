#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "FakePackwizInstaller.h"
#include "PackFixture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "instances/InstanceTask.h"
#include "platform/WorkPool.h"
#include "tasks/SerialPoolQueue.h"

using namespace PackFixture;
using Response = LoopbackHttpServer::Response;

namespace {
const QByteArray optionalContent = "optional mod";

// The base archive import: writes an instance under the name it was given, with the installer jars, into its
// staging folder, as the archive import does. Before it ends, another import's commit is announced.
class FakeBaseImport final : public InstanceTask
{
public:
    FakeBaseImport(InstanceList* list, QByteArray bootstrap, QByteArray installer)
        : m_list(list), m_bootstrap(std::move(bootstrap)), m_installer(std::move(installer))
    {}

protected:
    void executeTask() override
    {
        const QDir staging(stagingPath());
        writeFile(staging.filePath("instance.cfg"), "InstanceType=OneSix\nname=" + name().toUtf8() + "\n");
        writeFile(staging.filePath("packwiz-installer-bootstrap.jar"), m_bootstrap);
        writeFile(staging.filePath("packwiz-installer.jar"), m_installer);
        emit m_list->instanceSelectRequest("someone-elses-import");
        setProgress(1, 2);
        emitSucceeded();
    }

private:
    InstanceList* m_list;
    QByteArray m_bootstrap;
    QByteArray m_installer;
};

// A rig whose bootstrap jar is the fake installer, run by the JDK that built it.
struct InstallRig : Rig
{
    FakePackwizInstaller fake;

    bool startInstall()
    {
        if (!fake.isValid())
            return false;
        QByteArray bootstrap;
        {
            const MainThreadCheck::AllowedHere allowed;
            bootstrap = FS::read(fake.path());
        }
        if (!start(bootstrap, "main jar"))
            return false;
        settings()->set("JavaPath", fake.java());
        return true;
    }

    void scenario(const QStringList& lines)
    {
        writeFile(gameFile(FakePackwizInstaller::scenarioFile), lines.join('\n').toUtf8());
    }

    // What the installer leaves after a good run of the served manifest, plus `more` files.
    QString goodRecord(QJsonObject files = verifiedFiles()) const
    {
        return "write packwiz.json " +
               QString::fromUtf8(QJsonDocument(record(sha256(manifest), files)).toJson(QJsonDocument::Compact));
    }

    // A verified pack with the optional mod "mods/opt.jar", which the player disabled.
    bool disabledOptionalMod()
    {
        QJsonObject files = verifiedFiles();
        files["mods/opt.pw.toml"] = entry("mods/opt.jar", digest(optionalContent), true, true);
        return writeVerifiedPack(gameFolder(), sha256("installed"), files) &&
               writeFile(gameFile("mods/opt.jar.disabled"), optionalContent);
    }
    bool optionalModDisabled() const
    {
        return QFileInfo::exists(gameFile("mods/opt.jar.disabled")) && !QFileInfo::exists(gameFile("mods/opt.jar"));
    }

    QStringList recordedArguments() const
    {
        const QByteArray recorded = FS::read(gameFile(FakePackwizInstaller::argumentsFile));
        return QString::fromUtf8(recorded).split('\n');
    }
};

const QString verifiedText = "Official pack verified · beta.042";
// Each status text the pack shows, once per change of it, for as long as this lives.
class ShownStatuses
{
public:
    explicit ShownStatuses(const QuillmerePack& pack)
    {
        QObject::connect(&pack, &QuillmerePack::changed, &m_listening, [this, &pack] {
            if (m_texts.isEmpty() || m_texts.last() != pack.statusText())
                m_texts << pack.statusText();
        });
    }
    const QStringList& texts() const { return m_texts; }

private:
    QStringList m_texts;
    QObject m_listening;
};
}  // namespace

class QuillmerePackInstallTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void syncRunsTheInstallerAndRecordsTheVerifiedPack()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.serveChannel();
        rig.scenario({"print Resolving", "write mods/quillmere.jar community mod", rig.goodRecord(), "exit 0"});
        auto pack = rig.makePack();
        QSignalSpy ready(pack.get(), &QuillmerePack::instanceReady);
        pack->installOrUpdate();
        QVERIFY(pack->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), verifiedText);
        QVERIFY(pack->isVerified());
        QCOMPARE(pack->version(), QString("beta.042"));
        QCOMPARE(pack->progress(), 100);
        QCOMPARE(ready.count(), 1);
        // The instance named like the pack and carrying the installer was adopted.
        QCOMPARE(rig.settings()->get("QuillmereInstanceId").toString(), QString("quillmere"));
        QCOMPARE(rig.settings()->get("QuillmerePackHash").toString(), sha256(manifest));
        QCOMPARE(rig.settings()->get("QuillmerePackVersion").toString(), QString("beta.042"));

        const QDir game(rig.gameFolder());
        const QStringList expected = {"-jar",
                                      game.filePath("packwiz-installer-bootstrap.jar"),
                                      "--bootstrap-main-jar",
                                      game.filePath("packwiz-installer.jar"),
                                      "--bootstrap-no-update",
                                      "-g",
                                      "-s",
                                      "client",
                                      "--pack-folder",
                                      rig.gameFolder(),
                                      "--orvidex-folder",
                                      rig.instance()->instanceRoot(),
                                      rig.site.origin().toString() + immutablePath};
        QCOMPARE(rig.recordedArguments(), expected);

        // Right after, the update check finds the installed manifest: no offer.
        QTRY_VERIFY_WITH_TIMEOUT(rig.site.server().requestCount(immutablePath) >= 2, 10000);
        QTest::qWait(50);
        QCOMPARE(pack->updateVersion(), QString());
    }

    // The disk says whether an instance named like the pack carries the installer; the window never waits.
    void anInstanceNamedLikeThePackIsLookedAtOnThePool_data()
    {
        QTest::addColumn<bool>("withInstaller");
        QTest::addColumn<QString>("adopted");
        QTest::newRow("holds the installer") << true << "quillmere";
        QTest::newRow("without the installer") << false << "";
    }
    void anInstanceNamedLikeThePackIsLookedAtOnThePool()
    {
        QFETCH(bool, withInstaller);
        QFETCH(QString, adopted);
        Rig rig;
        QVERIFY(rig.start());
        if (!withInstaller)
            QVERIFY(QFile::remove(rig.gameFile("packwiz-installer-bootstrap.jar")));
        auto pack = std::make_unique<QuillmerePack>(rig.context(), nullptr);
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        pack->installOrUpdate();
        QVERIFY(pack->isBusy());
        QCOMPARE(rig.settings()->get("QuillmereInstanceId").toString(), QString());
        blocker.release();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
        QCOMPARE(rig.settings()->get("QuillmereInstanceId").toString(), adopted);
        // Adopted, it synchronises (the fake site has no channel); else it imports, which this rig cannot.
        QCOMPARE(pack->statusText(), withInstaller ? QString("The update channel is unavailable. Please retry.")
                                                   : QString("The imported profile could not be found."));
    }

    void aPackGoneBeforeItsInstanceWasFoundAdoptsNothing()
    {
        Rig rig;
        QVERIFY(rig.start());
        auto pack = std::make_unique<QuillmerePack>(rig.context(), nullptr);
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        pack->installOrUpdate();
        pack.reset();
        blocker.release();
        Platform::workPool()->waitForDone(10000);
        QCoreApplication::processEvents();
        QCOMPARE(rig.settings()->get("QuillmereInstanceId").toString(), QString());
    }

    // Java is looked for on the pool once the channel answered, before any optional mod is enabled.
    void javaIsTheSettingsOrThePaths_data()
    {
        QTest::addColumn<bool>("settingRuns");
        QTest::addColumn<bool>("onThePath");
        QTest::addColumn<QString>("status");
        QTest::newRow("the settings' Java") << true << false << verifiedText;
        QTest::newRow("the PATH's Java") << false << true << verifiedText;
        QTest::newRow("none") << false << false << "Choose a Java executable in launcher settings.";
    }
    void javaIsTheSettingsOrThePaths()
    {
        QFETCH(bool, settingRuns);
        QFETCH(bool, onThePath);
        QFETCH(QString, status);
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QVERIFY(rig.disabledOptionalMod());
        QJsonObject files = verifiedFiles();
        files["mods/opt.pw.toml"] = entry("mods/opt.jar", digest(optionalContent), true, true);
        const QString java = rig.fake.java();
        if (!settingRuns)
            rig.settings()->set("JavaPath", rig.gameFile("no-java"));
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        qputenv("PATH", onThePath ? QFileInfo(java).absolutePath().toUtf8() : rig.gameFile("none").toUtf8());
        rig.serveChannel();
        rig.scenario({"write mods/quillmere.jar community mod", rig.goodRecord(files), "exit 0"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), status);
        QVERIFY(rig.optionalModDisabled());
    }

    void failedRunsKeepTheVerifiedValues_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        QTest::newRow("exit 1") << QStringList{"exit 1"} << "Pack synchronization failed. Please retry.";
        QTest::newRow("record of another manifest")
            << QStringList{"write mods/quillmere.jar community mod",
                           "write packwiz.json " +
                               QString::fromUtf8(QJsonDocument(record(sha256("another"), verifiedFiles()))
                                                     .toJson(QJsonDocument::Compact)),
                           "exit 0"}
            << "The pack has not yet been verified for the client profile.";
    }
    void failedRunsKeepTheVerifiedValues()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.settings()->set("QuillmereInstanceId", "quillmere");
        rig.settings()->set("QuillmerePackVersion", "beta.041");
        rig.settings()->set("QuillmerePackHash", sha256("installed"));
        rig.serveChannel();
        rig.scenario(lines);
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), error);
        QVERIFY(!pack->isVerified());
        QCOMPARE(pack->version(), QString("beta.041"));
        QCOMPARE(rig.settings()->get("QuillmerePackVersion").toString(), QString("beta.041"));
        QCOMPARE(rig.settings()->get("QuillmerePackHash").toString(), sha256("installed"));
    }

    void disabledOptionalModStaysDisabled()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QVERIFY(rig.disabledOptionalMod());
        QJsonObject files = verifiedFiles();
        files["mods/opt.pw.toml"] = entry("mods/opt.jar", digest(optionalContent), true, true);
        rig.serveChannel();
        // The installer sees the mod enabled (it would replace a missing one) and leaves it so.
        rig.scenario({"write mods/quillmere.jar community mod", rig.goodRecord(files), "exit 0"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), verifiedText);
        QVERIFY(rig.optionalModDisabled());
    }

    void alteredDisabledModStopsBeforeJava()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QJsonObject files = verifiedFiles();
        files["mods/a.pw.toml"] = entry("mods/a.jar", digest("a"), true, true);
        files["mods/opt.pw.toml"] = entry("mods/opt.jar", digest(optionalContent), true, true);
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256("installed"), files));
        // Keys run in order: a.jar is re-enabled first and must be disabled again.
        QVERIFY(writeFile(rig.gameFile("mods/a.jar.disabled"), "a"));
        QVERIFY(writeFile(rig.gameFile("mods/opt.jar.disabled"), "altered"));
        rig.serveChannel();
        rig.scenario({"exit 0"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), QString("A disabled optional mod has been modified: mods/opt.jar"));
        QVERIFY(!QFile::exists(rig.gameFile(FakePackwizInstaller::argumentsFile)));
        QVERIFY(QFile::exists(rig.gameFile("mods/a.jar.disabled")));
        QVERIFY(!QFile::exists(rig.gameFile("mods/a.jar")));
    }

    void oversizedRecordStopsBeforeJava()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QVERIFY(writeVerifiedPack(rig.gameFolder(), sha256("installed")));
        QVERIFY(writeOversizedRecord(rig.gameFolder()));
        rig.serveChannel();
        rig.scenario({"exit 0"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), QString("packwiz.json is larger than 16.00 MiB: it is not the installer's."));
        QVERIFY(!pack->isVerified());
        QVERIFY(!QFile::exists(rig.gameFile(FakePackwizInstaller::argumentsFile)));
    }

    // The player's choice survives an installer that never ends its run: cancelled, or cut off by the launcher
    // closing.
    void disabledOptionalModIsDisabledAgainWhenTheRunIsCut_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("cancel") << false;
        QTest::newRow("closing") << true;
    }
    void disabledOptionalModIsDisabledAgainWhenTheRunIsCut()
    {
        QFETCH(bool, closing);
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QVERIFY(rig.disabledOptionalMod());
        rig.serveChannel();
        rig.scenario({"print waiting", "sleep 60000"});
        auto pack = rig.makePack({300000, 2000});
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(pack->statusText(), QString("waiting"), 30000);
        // The installer runs with the mod enabled.
        QVERIFY(QFileInfo::exists(rig.gameFile("mods/opt.jar")));
        if (closing) {
            pack.reset();
            QVERIFY(SerialPoolQueue::waitForAll(10000));
        } else {
            pack->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
            QCOMPARE(pack->statusText(), QString("Synchronization cancelled. Retry to verify the pack."));
        }
        QVERIFY(rig.optionalModDisabled());
    }

    // A run ends only once its mods are disabled again: until then the pack stays busy and no install starts.
    void aCancelledRunEndsAfterItsModsAreDisabledAgain()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QVERIFY(rig.disabledOptionalMod());
        rig.serveChannel();
        rig.scenario({"print waiting", "sleep 60000"});
        auto pack = rig.makePack({300000, 2000});
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(pack->statusText(), QString("waiting"), 30000);
        const int channelRequests = rig.site.server().requestCount(immutablePath);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            pack->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(!SerialPoolQueue::unfinished().isEmpty(), 10000);
            QVERIFY(pack->isBusy());
            pack->installOrUpdate();
            QVERIFY(QFileInfo::exists(rig.gameFile("mods/opt.jar")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
        QCOMPARE(pack->statusText(), QString("Synchronization cancelled. Retry to verify the pack."));
        QVERIFY(rig.optionalModDisabled());
        QCOMPARE(rig.site.server().requestCount(immutablePath), channelRequests);
    }

    // Cancelled while its mods are being enabled, the run ends once they are disabled again, before Java.
    void aCancelWhileTheModsAreEnabledEndsTheRunBeforeJava()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        QVERIFY(rig.disabledOptionalMod());
        rig.site.server().route("GET", "/distribution/packwiz/stable/pack.toml",
                                Response::withStatus(302).header("Location", immutablePath.toLatin1()).delayed(500));
        rig.site.server().route("GET", immutablePath, Response::ok(manifest));
        rig.scenario({"exit 0"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/distribution/packwiz/stable/pack.toml"), 1, 10000);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            QTRY_VERIFY_WITH_TIMEOUT(!SerialPoolQueue::unfinished().isEmpty(), 10000);
            pack->cancel();
            QVERIFY(pack->isBusy());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
        QCOMPARE(pack->statusText(), QString("Operation cancelled."));
        QVERIFY(rig.optionalModDisabled());
        QVERIFY(!QFile::exists(rig.gameFile(FakePackwizInstaller::argumentsFile)));
    }

    void installerReplacedWhileTheChannelAnswersNeverRuns()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.site.server().route("GET", "/distribution/packwiz/stable/pack.toml",
                                Response::withStatus(302).header("Location", immutablePath.toLatin1()).delayed(1000));
        rig.site.server().route("GET", immutablePath, Response::ok(manifest));
        rig.scenario({"exit 0"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/distribution/packwiz/stable/pack.toml"), 1, 10000);
        QVERIFY(writeFile(rig.gameFile("packwiz-installer.jar"), "another main jar"));
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(),
                 QString("The official installer does not match the expected hashes: packwiz-installer.jar"));
        QVERIFY(!pack->isVerified());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(rig.gameFile(FakePackwizInstaller::argumentsFile)));
    }

    void cancelKillsAnInstallerThatIgnoresTermination()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.serveChannel();
        rig.scenario({"ignoreterm", "print waiting", "sleep 60000"});
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(pack->statusText(), QString("waiting"), 30000);
        QElapsedTimer timer;
        timer.start();
        pack->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 6000);
        QVERIFY(timer.elapsed() < 6000);
        QCOMPARE(pack->statusText(), QString("Synchronization cancelled. Retry to verify the pack."));
    }

    void closingDoesNotWaitForAnInstallerThatIgnoresTermination()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.serveChannel();
        rig.scenario({"ignoreterm", "print waiting", "sleep 60000"});
        QuillmerePack::Timing timing;
        timing.killAfterMs = 2000;
        auto pack = rig.makePack(timing);
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(pack->statusText(), QString("waiting"), 30000);
        const QPointer<QProcess> installer = pack->findChild<QProcess*>();
        QVERIFY(installer);
        QElapsedTimer timer;
        timer.start();
        pack.reset();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString("closing took %1 ms").arg(timer.elapsed())));
        // Killed once the kill time is up, then gone with its end.
        QVERIFY(installer);
        QTRY_VERIFY_WITH_TIMEOUT(!installer, timing.killAfterMs + 5000);
    }

    void cancelDuringTheChannelRequest()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.site.server().route("GET", "/distribution/packwiz/stable/pack.toml", Response::ok(manifest).delayed(2000));
        auto pack = rig.makePack();
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/distribution/packwiz/stable/pack.toml"), 1, 10000);
        pack->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
        QCOMPARE(pack->statusText(), QString("Synchronization cancelled."));
    }

    void longOutputLineIsCut()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.serveChannel();
        const QString longLine = QString(299, 'a') + "bc";
        rig.scenario({"print first", "print " + longLine, "sleep 60000"});
        auto pack = rig.makePack({300000, 500});
        pack->installOrUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(pack->statusText(), longLine.left(300), 30000);
        pack->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
    }

    // The installer's lines are split on the pool, not here: with the pool taken they wait, and the run's end
    // waits for them.
    void installerLinesAreSplitOffThisThread()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.serveChannel();
        rig.scenario({"print started", "sleep 1000", "print   second  ", "write mods/quillmere.jar community mod",
                      rig.goodRecord(), "exit 0"});
        auto pack = rig.makePack();
        const ShownStatuses shown(*pack);
        const QStringList& statuses = shown.texts();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains("started"), 30000);
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        QVERIFY(!blocker.endsWithoutThePool([&] { QTest::qWaitFor([&] { return statuses.contains("second"); }, 8000); },
                                            4000));
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QCOMPARE(pack->statusText(), verifiedText);
        QVERIFY(statuses.indexOf("started") < statuses.indexOf("second"));
        QCOMPARE(statuses.last(), verifiedText);
    }

    // A cancel that comes after the installer exited, while its last lines still land, ends the run once, as
    // cancelled, through the installer's own end.
    void aCancelWhileTheLastLinesLandEndsTheRunOnce()
    {
        InstallRig rig;
        QVERIFY2(rig.startInstall(), qPrintable(rig.fake.error()));
        rig.serveChannel();
        rig.scenario({"print started", "sleep 300", "print last", "exit 0"});
        auto pack = rig.makePack();
        const ShownStatuses shown(*pack);
        const QStringList& statuses = shown.texts();
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains("started"), 30000);
        {
            // The installer exits meanwhile; its last line cannot be split without the pool.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            QTest::qWait(1500);
            QVERIFY(!statuses.contains("last"));
            pack->cancel();
            QVERIFY(pack->isBusy());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 30000);
        QTest::qWait(300);
        QCOMPARE(pack->statusText(), QString("Synchronization cancelled. Retry to verify the pack."));
        QVERIFY2(!statuses.contains("Operation cancelled."), qPrintable(statuses.join(" | ")));
    }

    void refusedWhileAGameRuns()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.updatesAllowed = false;
        auto pack = rig.makePack();
        QSignalSpy changed(pack.get(), &QuillmerePack::changed);
        pack->installOrUpdate();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!pack->isBusy());
        QCOMPARE(pack->statusText(), QString("Close the game before updating the pack."));
        QCOMPARE(rig.settings()->get("QuillmereInstanceId").toString(), QString());
    }

    void importAdoptsOnlyItsOwnCommit()
    {
        Rig rig;
        QVERIFY(rig.start());
        // No instance to adopt: the existing one has another name.
        rig.instance()->setName("My world");
        InstanceList* list = rig.instances.get();
        const QByteArray bootstrap = "bootstrap jar";
        auto pack =
            std::make_unique<QuillmerePack>(rig.context([list, bootstrap](const QUrl& archive) -> InstanceTask* {
                return archive.path() == "/downloads/quillmere-tavro.zip"
                           ? new FakeBaseImport(list, bootstrap, "installer jar")
                           : nullptr;
            }),
                                            nullptr);
        QSignalSpy ready(pack.get(), &QuillmerePack::instanceReady);
        pack->installOrUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!pack->isBusy(), 10000);
        QCOMPARE(ready.count(), 1);
        const QString id = rig.settings()->get("QuillmereInstanceId").toString();
        QVERIFY(id != "someone-elses-import");
        BaseInstance* imported = rig.instances->getInstanceById(id);
        QVERIFY(imported);
        QCOMPARE(imported->name(), QString("Quillmere Beta"));
        QCOMPARE(rig.instances->getInstanceGroup(id), QString("Quillmere"));
        // Then it synchronises: the tools pass, and the fake site has no channel.
        QCOMPARE(pack->statusText(), QString("The update channel is unavailable. Please retry."));
    }
};

QUILL_TEST(QuillmerePackInstallTest)
#include "QuillmerePackInstallTest.moc"
