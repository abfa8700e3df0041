/*
 * Opens a game instance from a fixture, gives it a hand-made version file and compares the text
 * that verboseDescription returns, or that a launch writes to its log, with the lines expected.
 * The description is a flat list of strings in which a header starts a section and an empty line
 * ends it; section() relies on that. Some tests ask the instance directly, others run
 * PrintInstanceInfo inside a LaunchTask and read the log model afterwards. There the signal spy
 * has to exist before start(), because the launch may finish within that call.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "ArchiveFixture.h"
#include "GameInstanceFixture.h"
#include "SignedInSession.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "accounts/MinecraftAccount.h"
#include "launch/LaunchTask.h"
#include "launch/steps/PrintInstanceInfo.h"
#include "launch/steps/ScanModFolders.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/ModFolderModel.h"

namespace {
// Upper limit in milliseconds for one wait. The busy-pool test also takes half of it, 2500, as the
// limit for its launch.
constexpr int waitMs = 5000;

// The lines under `header` up to the blank line that ends its section; empty when the header is missing.
QStringList section(const QStringList& lines, const QString& header)
{
    const qsizetype start = lines.indexOf(header);
    if (start < 0)
        return {};
    QStringList body;
    // Stops at the first empty string or at the end of the list, so the last section needs no
    // blank line after it. Indentation is kept, as in "  1) Game (net.minecraft) 1.20.1".
    for (qsizetype i = start + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i)
        body << lines.at(i);
    return body;
}

VersionFile::Ptr gameVersion(const QSet<QString>& traits = {})
{
    return GameFixture::gameVersion("net.example.Main",
                                    "--username ${auth_player_name} --uuid ${auth_uuid} --accessToken "
                                    "${auth_access_token} --session ${auth_session} --version ${version_name}",
                                    traits);
}
}  // namespace

// What a launch writes about the instance and the machine into its log.
class InstanceDescriptionTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row is checked in one of three ways, chosen by header and expected. A header without a
    // final colon, such as "Window size: 1280 x 720", is a whole line that must be present. A
    // header like "Traits:" with nothing expected must be absent. With lines expected, the section
    // below the header must equal them.
    void sectionsFollowTheInstance_data()
    {
        QTest::addColumn<QStringList>("traits");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("expected");
        const QVariantMap none;
        QTest::newRow("components") << QStringList{} << none
                                    << "Components:" << QStringList{"  1) Game (net.minecraft) 1.20.1"};
        QTest::newRow("traits") << QStringList{"texturepacks"} << none << "Traits:" << QStringList{"  texturepacks"};
        QTest::newRow("no traits, no section") << QStringList{} << none << "Traits:" << QStringList{};
        QTest::newRow("natives path") << QStringList{} << none << "Natives path:" << QStringList{"natives"};
        QTest::newRow("window size") << QStringList{}
                                     << QVariantMap{{"OverrideWindow", true},
                                                    {"MinecraftWinWidth", 1280},
                                                    {"MinecraftWinHeight", 720}}
                                     << "Window size: 1280 x 720" << QStringList{};
        QTest::newRow("environment in key order")
            << QStringList{} << QVariantMap{{"OverrideEnv", true}, {"Env", R"({"ZED":"1","ALPHA":"two words"})"}}
            << "Custom environment variables:" << QStringList{"  ALPHA=two words", "  ZED=1"};
        QTest::newRow("empty environment, no section")
            << QStringList{} << QVariantMap{{"OverrideEnv", true}, {"Env", "{}"}}
            << "Custom environment variables:" << QStringList{};
        QTest::newRow("unreadable environment, no section")
            << QStringList{} << QVariantMap{{"OverrideEnv", true}, {"Env", "[1, 2"}}
            << "Custom environment variables:" << QStringList{};
        QTest::newRow("system libraries")
            << QStringList{} << QVariantMap{{"OverrideNativeWorkarounds", true}, {"UseNativeGLFW", true}}
            << "Using system GLFW." << QStringList{};
    }
    void sectionsFollowTheInstance()
    {
        QFETCH(QStringList, traits);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, header);
        QFETCH(QStringList, expected);
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion(QSet<QString>(traits.cbegin(), traits.cend())));
        // A QVariantMap runs in key order, so Env is set before OverrideEnv and MinecraftWinWidth
        // before OverrideWindow. A value set while its override is still off has to count once the
        // override is on.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            instance->settings()->set(it.key(), it.value());

        const QStringList lines = instance->verboseDescription(nullptr, nullptr);
        if (expected.isEmpty() && !header.endsWith(':')) {
            // A line of its own.
            QVERIFY2(lines.contains(header), qPrintable(lines.join('\n')));
            return;
        }
        if (expected.isEmpty()) {
            QVERIFY2(!lines.contains(header), qPrintable(lines.join('\n')));
            return;
        }
        QStringList body = section(lines, header);
        // The full path depends on where the fixture put the instance, so only its last part is
        // compared. value(0) gives an empty string for a missing section, which then fails the
        // comparison.
        if (header == "Natives path:")
            body = {QFileInfo(body.value(0).trimmed()).fileName()};
        QCOMPARE(body, expected);
    }

    void launcherKindFollowsTheBuiltProfile_data()
    {
        QTest::addColumn<QStringList>("traits");
        QTest::addColumn<QString>("launcher");
        QTest::newRow("standard") << QStringList{} << "Launcher: standard";
        QTest::newRow("legacy") << QStringList{"legacyLaunch"} << "Launcher: legacy";
        QTest::newRow("alpha") << QStringList{"alphaLaunch"} << "Launcher: legacy";
    }
    // The profile has to be unbuilt when the description is asked for, and this is checked first
    // because a profile built earlier would hide the case. verboseDescription must build it before
    // choosing the launcher line, as legacyLaunch and alphaLaunch are known from its traits.
    void launcherKindFollowsTheBuiltProfile()
    {
        QFETCH(QStringList, traits);
        QFETCH(QString, launcher);
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion(QSet<QString>(traits.cbegin(), traits.cend())));
        // Nothing has built the profile yet: the description must not read the traits of none.
        QVERIFY(!instance->getPackProfile()->cachedProfile());
        const QStringList lines = instance->verboseDescription(nullptr, nullptr);
        QVERIFY2(lines.contains(launcher), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("Main class: net.example.Main"));
    }

    // The file name comes from the library coordinates, so org.example:fancy:1 becomes
    // fancy-1.jar. It stands in brackets after a display name and alone when none was set, instead
    // of "plain-2.jar (plain-2.jar)".
    void jarModsShowTheirFileOnceOrBesideTheirName()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        auto file = gameVersion();
        auto named = std::make_shared<Library>("org.example:fancy:1");
        named->setDisplayName("Fancy Mod");
        file->jarMods = QList<Library::Ptr>{named, std::make_shared<Library>("org.example:plain:2")};
        file->mainJar = std::make_shared<Library>("com.mojang:minecraft:1.20.1:client");
        GameFixture::useVersionFile(*instance, file);
        const QStringList lines = instance->verboseDescription(nullptr, nullptr);
        QCOMPARE(section(lines, "Jar Mods:"), (QStringList{"  Fancy Mod (fancy-1.jar)", "  plain-2.jar"}));
        // With jar mods the game jar is built in the game's bin folder.
        QVERIFY2(section(lines, "Libraries:").contains("  " + QDir(instance->binRoot()).filePath("minecraft.jar")),
                 qPrintable(lines.join('\n')));
    }

    // A version without jar mods and native libraries loses the optional headers but keeps "Native
    // libraries:" with an empty body. With the main class at line n, its blank line is n + 1 and
    // "Libraries:" n + 2; a system library line in between would push the header down.
    void emptySectionsKeepTheirFixedHeaders()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        const QStringList lines = instance->verboseDescription(nullptr, nullptr);
        QVERIFY(!lines.contains("Jar Mods:"));
        QVERIFY(!lines.contains("Using system OpenAL."));
        // No system libraries: "Libraries:" follows the main class's blank line directly.
        QCOMPARE(lines.indexOf("Libraries:"), lines.indexOf("Main class: net.example.Main") + 2);
        const qsizetype natives = lines.indexOf("Native libraries:");
        // Also keeps the next access in range, since a missing header gives -1. value() further
        // down needs no such check: past the end it returns an empty string.
        QVERIFY(natives > 0);
        QCOMPARE(lines.at(natives - 1), QString());
        QCOMPARE(lines.value(natives + 1), QString());
        QVERIFY(lines.contains("Window size: 854 x 480"));
    }

    void maximizedWindowHidesTheSize()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        instance->settings()->set("OverrideWindow", true);
        instance->settings()->set("LaunchMaximized", true);
        const QStringList lines = instance->verboseDescription(nullptr, nullptr);
        QVERIFY(lines.contains("Window size: max (if available)"));
        QVERIFY(!lines.join('\n').contains("854"));
    }

    // Passes a signed-in session, so a token that was filled in would show in the text. "--version
    // 1.20.1" proves that other placeholders are replaced. The whole text is searched for the four
    // account values, not just the arguments line, and none of them may be empty, since contains()
    // is true for an empty string.
    void gameArgumentsNeverHoldAccountValues()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        const AuthSession::Ptr session = signedInSession();
        const QString text = instance->verboseDescription(session, nullptr).join('\n');
        const QString arguments =
            section(instance->verboseDescription(session, nullptr), "Minecraft arguments:").value(0);
        QVERIFY2(arguments.startsWith("  --username"), qPrintable(text));
        QVERIFY(arguments.contains("--version 1.20.1"));
        for (const QString& secret : {session->access_token, session->uuid, session->player_name, session->session})
            QVERIFY2(!text.contains(secret), qPrintable(secret));
    }

    // The paths are returned whether or not the folders exist: crash-reports is in the list
    // although nothing has created it. The game folder itself comes last.
    void logSearchPathsAreAlwaysThree()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        const QString game = instance->gameRoot();
        QCOMPARE(instance->getLogFileSearchPaths(), (QStringList{game + "/logs", game + "/crash-reports", game}));
        QVERIFY(!QFileInfo::exists(game + "/crash-reports"));
    }

    void launchStepWritesTheMachineThenTheInstance()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        auto launch = LaunchTask::create(instance.get());
        auto step = makeShared<PrintInstanceInfo>(launch.get(), signedInSession(), nullptr);
        QVERIFY(!step->canAbort());
        launch->appendStep(step);
        QSignalSpy succeeded(launch.get(), &Task::succeeded);
        launch->start();
        // start() may emit succeeded before it returns. wait() sees only a new emission, so
        // without the count check a launch that is already done would run into the time limit.
        QVERIFY(succeeded.count() == 1 || succeeded.wait(waitMs));

        const QStringList log = launch->getLogModel()->toPlainText().split('\n');
        QCOMPARE(log.value(0), QString());
        QVERIFY2(log.value(1).startsWith("OS: ") && log.value(1).count(" | ") == 2, qPrintable(log.value(1)));
        QVERIFY(log.value(2).startsWith("CPU: "));
        QVERIFY(QRegularExpression("^RAM: \\d+ MiB \\(available: \\d+ MiB\\)$").match(log.value(3)).hasMatch());
        const qsizetype components = log.indexOf("Components:");
        QVERIFY(components > 4);
        QCOMPARE(log.at(components - 1), QString());
        for (qsizetype i = 4; i < components - 1; ++i)
            QVERIFY2(log.at(i).startsWith("GPU: "), qPrintable(log.at(i)));
        QVERIFY(log.contains("Libraries:"));
        QVERIFY(!log.join('\n').contains("secret-token"));
    }

    // The machine is read ahead of the step on a thread of its own: with every pool thread busy the step neither
    // waits behind the pool's queue nor reads the machine on the GUI thread (the check fails the test there).
    void machineIsWrittenWhileThePoolIsBusy()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        ThreadPoolBlocker busyPool;
        auto launch = LaunchTask::create(instance.get());
        launch->appendStep(makeShared<PrintInstanceInfo>(launch.get(), nullptr, nullptr));
        QSignalSpy succeeded(launch.get(), &Task::succeeded);
        QElapsedTimer timer;
        timer.start();
        launch->start();
        // The outcome and the time are stored and checked later, because a failing QVERIFY returns
        // from the test at once and would skip release(). Finishing within the wait is not enough:
        // a launch that takes 3000 ms passes done but fails the time check.
        const bool done = succeeded.count() == 1 || succeeded.wait(waitMs);
        const qint64 elapsed = timer.elapsed();
        busyPool.release();
        QVERIFY(busyPool.isBlocking());
        QVERIFY(done);
        QVERIFY2(elapsed < waitMs / 2, "the step waited for the busy pool");
        const QStringList log = launch->getLogModel()->toPlainText().split('\n');
        QVERIFY2(log.value(1).startsWith("OS: "), qPrintable(log.value(1)));
        QVERIFY(log.value(2).startsWith("CPU: "));
        QVERIFY(log.contains("Components:"));
    }

    // The scan reads the folders again before the description lists them, so a jar dropped in just before the
    // launch is listed; an empty core mods folder gives no section at all.
    void launchListsTheModsOnDisk()
    {
        GameFixture fixture;
        auto instance = fixture.open("game");
        GameFixture::useVersionFile(*instance, gameVersion());
        const QDir mods = instance->loaderModList()->dir();
        QVERIFY(mods.mkpath("dev"));
        QVERIFY(ArchiveFixture::write(mods.filePath("abc.jar"), {ArchiveFixture::file("a.class", "x")}, "zip"));
        QVERIFY(
            ArchiveFixture::write(mods.filePath("old.jar.disabled"), {ArchiveFixture::file("a.class", "x")}, "zip"));
        QSignalSpy loaded(instance->loaderModList(), &ResourceFolderModel::updateFinished);
        // The model learns of three items here: abc.jar, old.jar.disabled and the folder dev.
        // late.jar is written afterwards, so the log can name it only if the scan step reads the
        // folder again.
        QVERIFY(instance->loaderModList()->update());
        QVERIFY(loaded.wait(waitMs));
        QCOMPARE(instance->loaderModList()->rowCount(), 3);
        QVERIFY(ArchiveFixture::write(mods.filePath("late.jar"), {ArchiveFixture::file("a.class", "x")}, "zip"));
        // A load that runs already when the step starts is waited for too.
        QVERIFY(instance->coreModList()->update());

        auto launch = LaunchTask::create(instance.get());
        // The scan has to be appended ahead of the description; the other way round the log would
        // be written from the three entries the model already knew.
        launch->appendStep(makeShared<ScanModFolders>(
            launch.get(),
            QList<ResourceFolderModel*>{instance->loaderModList(), instance->coreModList(), instance->nilModList()}));
        launch->appendStep(makeShared<PrintInstanceInfo>(launch.get(), nullptr, nullptr));
        QSignalSpy succeeded(launch.get(), &Task::succeeded);
        launch->start();
        QVERIFY(succeeded.count() == 1 || succeeded.wait(waitMs));

        const QStringList log = launch->getLogModel()->toPlainText().split('\n');
        // The entries are in name order, with the folder among the files. A jar loses .jar, but
        // old.jar.disabled loses just its last suffix and stays old.jar. The sign in brackets is a
        // check mark for enabled, a cross for disabled and a folder for a folder.
        QCOMPARE(
            section(log, "Mods:"),
            (QStringList{QString::fromUtf8("  [\u2714] abc"), QString::fromUtf8("  [\U0001F5BF] dev (folder)"),
                         QString::fromUtf8("  [\u2714] late"), QString::fromUtf8("  [\u2718] old.jar (disabled)")}));
        QVERIFY(!log.contains("Core Mods:"));
    }
};

QUILL_TEST(InstanceDescriptionTest)
#include "InstanceDescriptionTest.moc"
