/*
 * Assembles launch tasks from instances and checks what they consist of and what they leave
 * behind. One test class compares the class names of a task's steps with expected lists and then
 * drives complete launches of a fake game; the other follows the step that writes icon.png into
 * the game folder. Both open their instances through a GameFixture and put settings in place
 * before createLaunchTask, because the list of steps is fixed there. Launches that run have their
 * pauses answered by queued calls to proceed, and the waits on their signals have a time limit, so
 * a stuck launch fails a test instead of hanging it.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>

#include "FakeGameJar.h"
#include "GameInstanceFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "accounts/MinecraftAccount.h"
#include "instances/IconList.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchStepRun.h"
#include "launch/LaunchTask.h"
#include "launch/TaskStepWrapper.h"
#include "logs/LogModel.h"
#include "minecraft/launch/WriteGameIcon.h"
#include "settings/SettingsObject.h"

namespace {
// Class names of the task's steps; a wrapped task shows inside its wrapper's name.
QStringList stepNames(const LaunchTask& task)
{
    QStringList names;
    for (const auto& step : task.steps()) {
        QString name = step->metaObject()->className();
        // The cast gives null for a plain step, whose name then stays bare. A wrapper around
        // FoldersTask becomes "TaskStepWrapper(FoldersTask)", which lets the expected lists tell
        // the wrapped tasks apart. The wrapped task is dereferenced here, so it has to exist as
        // soon as the launch task is assembled.
        if (const auto* wrapper = qobject_cast<const TaskStepWrapper*>(step.get()))
            name += QString("(%1)").arg(wrapper->wrappedTask()->metaObject()->className());
        names.append(name);
    }
    return names;
}

// The account is an offline one whatever the mode, so no login is involved. The mode is written
// after fillSession, so the caller's choice is the one that stays, and it is what selects the
// online or the offline list of steps.
AuthSession::Ptr sessionFor(const QString& name, LaunchMode mode)
{
    auto session = std::make_shared<AuthSession>();
    MinecraftAccount::createOffline(name)->fillSession(session);
    session->launch_mode = mode;
    return session;
}

// An instance whose only component is a game version patch on disk, with the fake game as its local main
// jar, so it resolves and launches without any network.
struct FakeGameInstance
{
    // Lays out everything a launch reads: the Java path, the version patch, the list of components
    // and the jar. Extra libraries go into the patch as they are given, which lets a test bring in
    // a broken one.
    explicit FakeGameInstance(const FakeGameJar& game, const QJsonArray& libraries = {})
    {
        fixture.globalSettings()->set("JavaPath", game.java());
        instance = fixture.open("e2e", {{"name", "End To End"}});
        // The ${...} words are left for the launch to fill in; for a session of Alex the game
        // receives --username Alex --version 1.20.1. The "local" hint has the main jar looked for
        // in the instance's own library folder, under the name made from its coordinates:
        // net.example:fake-game:1 gives fake-game-1.jar, the name used for the copy below.
        QJsonObject patch{{"formatVersion", 1},
                          {"uid", "net.minecraft"},
                          {"version", "1.20.1"},
                          {"name", "Minecraft"},
                          {"type", "release"},
                          {"mainClass", FakeGameJar::mainClass},
                          {"minecraftArguments",
                           "--username ${auth_player_name} --version ${version_name} --gameDir "
                           "${game_directory} --accessToken ${auth_access_token}"},
                          {"mainJar", QJsonObject{{"name", "net.example:fake-game:1"}, {"OVX-hint", "local"}}}};
        // With no libraries the key is left out of the patch, and the main jar is all the version
        // needs.
        if (!libraries.isEmpty())
            patch.insert("libraries", libraries);
        const QString root = instance->instanceRoot();
        writeFile(root + "/patches/net.minecraft.json", QJsonDocument(patch).toJson());
        // The uid listed here ties the instance to the patch file of the same name written above.
        writeFile(root + "/ovx-pack.json",
                  QJsonDocument(QJsonObject{{"formatVersion", 1},
                                            {"components", QJsonArray{QJsonObject{{"uid", "net.minecraft"}}}}})
                      .toJson());
        // QFile::copy makes no folders, so the library folder has to be there first.
        QDir().mkpath(instance->getLocalLibraryPath());
        QFile::copy(game.path(), instance->getLocalLibraryPath() + "/fake-game-1.jar");
    }

    // Assembles and runs one launch to its end, giving every go at once; the launch's log as a user sees it.
    QString launch(const AuthSession::Ptr& session)
    {
        auto task = instance->createLaunchTask(session, nullptr, nullptr);
        // Queued, so proceed runs from the event loop after the step that asked has returned, not
        // from inside its emit.
        QObject::connect(task.get(), &LaunchTask::requestProgress, task.get(), &LaunchTask::proceed,
                         Qt::QueuedConnection);
        QObject::connect(task.get(), &LaunchTask::readyForLaunch, task.get(), &LaunchTask::proceed,
                         Qt::QueuedConnection);
        // The spy has to exist before start(), since a launch that fails early may finish inside
        // that call. The isEmpty() check then skips the wait, which would otherwise sit out its 90
        // seconds for a second signal.
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        if (finished.isEmpty() && !finished.wait(90000))
            return "<timed out>";
        // A timeout returns before this point, so after a first launch that hangs succeeded is
        // still false and the caller's check fails with "<timed out>" as the log.
        succeeded = task->wasSuccessful();
        failReason = task->failReason();
        return task->getLogModel()->toPlainText();
    }

    // Declared before the instance so that it is destroyed after it; the instance was opened from
    // this fixture and its files and settings live there.
    GameFixture fixture;
    std::unique_ptr<MinecraftInstance> instance;
    // Outcome of the latest launch that came to its end, kept beside the log that launch()
    // returns.
    bool succeeded = false;
    QString failReason;
};
}  // namespace

// The launch task an instance assembles: its steps in their order, and a whole launch of a fake game.
class LaunchAssemblyTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeGameJar> m_game;

private Q_SLOTS:
    void initTestCase()
    {
        // Needed for the spy on launchTaskChanged: it stores the signal's argument in a QVariant,
        // from which the test reads the LaunchTask pointer back.
        qRegisterMetaType<LaunchTask*>();
        m_game = std::make_unique<FakeGameJar>();
        // When initTestCase fails, QtTest runs none of the class's test functions, so a jar that
        // could not be built is reported once with its own error.
        QVERIFY2(m_game->isValid(), qPrintable(m_game->error()));
    }

    // Each row holds the mode, the settings, the caller's target and the complete list of steps
    // expected. The lists are joined from shared pieces, so a row shows where it departs from the
    // plain online launch.
    void stepsComeInTheirOrder_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("steps");
        const QStringList head{"TextPrint", "CreateGameFolders"};
        const QStringList java{"TaskStepWrapper(MinecraftLoadAndCheck)", "AutoInstallJava", "CheckJava",
                               "VerifyJavaInstall"};
        // ClaimAccount and the four update tasks form one block; an offline launch has
        // EnsureOfflineLibraries in its place.
        const QStringList online{"ClaimAccount", "TaskStepWrapper(FoldersTask)", "TaskStepWrapper(LibrariesTask)",
                                 "TaskStepWrapper(LegacyFMLLibrariesTask)", "TaskStepWrapper(AssetUpdateTask)"};
        const QStringList tail{"ModMinecraftJar",   "ScanModFolders", "EnsureAvailableMemory", "LookUpLaunchFiles",
                               "PrintInstanceInfo", "ExtractNatives", "ReconstructAssets",     "LauncherPartLaunch"};
        QTest::newRow("online") << false << QVariantMap{} << QString() << head + java + online + tail;
        QTest::newRow("offline checks the libraries instead of updating")
            << true << QVariantMap{} << QString() << head + java + QStringList{"EnsureOfflineLibraries"} + tail;
        // The pre-launch command stands after the Java steps and before anything that deals with
        // libraries. The PostExitCommand setting shows up as the step named PostLaunchCommand, and
        // quitting comes last, after that command.
        QTest::newRow("commands and quitting")
            << true
            << QVariantMap{{"PreLaunchCommand", "true"}, {"PostExitCommand", "true"}, {"QuitAfterGameStop", true}}
            << QString()
            << head + java + QStringList{"PreLaunchCommand", "EnsureOfflineLibraries"} + tail +
                   QStringList{"PostLaunchCommand", "QuitAfterGameStop"};
        // The address is looked up right after the folders are made and before the Java steps. Two
        // rows share this list: a bare example.org from the caller, and the same address from the
        // join setting.
        const QStringList lookedUp = head + QStringList{"LookupServerAddress"} + java + online + tail;
        QTest::newRow("server without port is looked up") << false << QVariantMap{} << "example.org" << lookedUp;
        QTest::newRow("server with its port is used as it is")
            << false << QVariantMap{} << "example.org:25570" << head + java + online + tail;
        QTest::newRow("join setting names a server")
            << false << QVariantMap{{"JoinServerOnLaunch", true}, {"JoinServerOnLaunchAddress", "example.org"}}
            << QString() << lookedUp;
        // A world has no address to look up, so the list is the plain online one even though
        // joining is switched on.
        QTest::newRow("join setting names a world")
            << false << QVariantMap{{"JoinServerOnLaunch", true}, {"JoinWorldOnLaunch", "Saved"}} << QString()
            << head + java + online + tail;
        QTest::newRow("join setting without address or world")
            << false << QVariantMap{{"JoinServerOnLaunch", true}} << QString() << head + java + online + tail;
        // The setting alone would bring in LookupServerAddress, as the row with the same address
        // shows. Its absence here proves that the caller's target, which has a port, was the one
        // used.
        QTest::newRow("caller's target wins over the join setting")
            << false << QVariantMap{{"JoinServerOnLaunch", true}, {"JoinServerOnLaunchAddress", "example.org"}}
            << "other.example.org:25570" << head + java + online + tail;
    }
    void stepsComeInTheirOrder()
    {
        QFETCH(bool, offline);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, target);
        QFETCH(QStringList, steps);
        GameFixture fixture;
        // take() removes the global keys from the row's map, so what is left for the loop below
        // goes into the instance's own settings. A row without the key yields an invalid QVariant,
        // which turns into an empty string here and into false for QuitAfterGameStop.
        for (const char* global : {"PreLaunchCommand", "PostExitCommand"})
            fixture.globalSettings()->set(global, settings.take(global).toString());
        fixture.globalSettings()->set("QuitAfterGameStop", settings.take("QuitAfterGameStop").toBool());
        auto instance = fixture.open("game");
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            instance->settings()->set(it.key(), it.value());

        // Spied on before the assembly, because createLaunchTask itself announces the new task.
        // The announcement has to come once, and it, the returned task and getLaunchTask() must
        // all mean the same object, though nothing has been started yet.
        QSignalSpy announced(instance.get(), &BaseInstance::launchTaskChanged);
        // An empty target is passed on as null, which leaves the join setting to decide.
        auto task =
            instance->createLaunchTask(sessionFor("Alex", offline ? LaunchMode::Offline : LaunchMode::Normal),
                                       target.isEmpty() ? nullptr : MinecraftTarget::parse(target, false), nullptr);
        QCOMPARE(stepNames(*task), steps);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().value<LaunchTask*>(), task.get());
        QCOMPARE(instance->getLaunchTask().get(), task.get());
        task->abort();
    }

    void fakeGameLaunchesThroughTheWholePipeline()
    {
        FakeGameInstance e2e(*m_game);
        auto session = sessionFor("Alex", LaunchMode::Offline);
        // A recognisable token goes into both session fields that carry it. The version's
        // arguments hand it to the game, which prints them, so its absence from the log further
        // down shows that the console is censored.
        session->access_token = "eyJ.in-process-secret";
        session->session = "token:" + session->access_token + ":" + session->uuid;

        const QString first = e2e.launch(session);
        QVERIFY2(e2e.succeeded, qPrintable(e2e.failReason + "\n" + first));
        const QString gameRoot = e2e.instance->gameRoot();
        QVERIFY2(first.contains("Minecraft folder is:\n  " + gameRoot + "\n"), qPrintable(first));
        QVERIFY2(first.contains("Checking Java version..."), qPrintable(first));
        // The instance description comes before the game starts.
        for (const QString& section : QStringList{"\nComponents:\n", "\nLibraries:\n", "\nNative libraries:\n"})
            QVERIFY2(first.contains(section), qPrintable(section + "\n" + first));
        // The fake game prints its arguments joined by "|", so this one text shows the ${...}
        // words filled in and in order. The match ends after "--accessToken|" because the censored
        // value follows.
        QVERIFY2(first.contains("FAKE GAME --username|Alex|--version|1.20.1|--gameDir|" +
                                QDir(gameRoot).absolutePath() + "|--accessToken|"),
                 qPrintable(first));
        QVERIFY2(!first.contains("in-process-secret"), qPrintable(first));
        // The folder for extracted native libraries must not outlast the launch, and the instance
        // must be free again for the second one below.
        QVERIFY(!QFileInfo::exists(e2e.instance->getNativePath()));
        QVERIFY(!e2e.instance->isRunning());

        // The Java runtime was probed once; the second launch trusts what it stored.
        const QString second = e2e.launch(session);
        QVERIFY2(e2e.succeeded, qPrintable(e2e.failReason + "\n" + second));
        QVERIFY2(!second.contains("Checking Java version..."), qPrintable(second));
        QVERIFY2(second.contains("FAKE GAME --username|Alex"), qPrintable(second));
    }

    void brokenLibraryStopsTheLaunchNamingIt_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("online") << false;
        QTest::newRow("offline") << true;
    }
    void brokenLibraryStopsTheLaunchNamingIt()
    {
        QFETCH(bool, offline);
        // The file: address is refused for its kind, so the failure needs no download. Both modes
        // have to give the same reason although their library steps differ.
        FakeGameInstance e2e(*m_game, {QJsonObject{{"name", "org.example:local-only:1"}, {"url", "file:///etc/"}}});
        const QString log = e2e.launch(sessionFor("Alex", offline ? LaunchMode::Offline : LaunchMode::Normal));
        QVERIFY(!e2e.succeeded);
        // The resolution that the launch's update step runs refuses first, and that step says it was the update.
        QVERIFY2(e2e.failReason.contains("This instance cannot be launched because some of its libraries are broken:\n"
                                         "Library org.example:local-only:1 has an address that is not a web address: "
                                         "file:///etc/"),
                 qPrintable(e2e.failReason));
        QVERIFY2(!log.contains("FAKE GAME"), qPrintable(log));
        // The refusal is also kept on the component itself, where it can be read after the launch
        // has ended. The casts to int have a mismatch printed as numbers.
        const auto component = e2e.instance->getPackProfile()->getComponent("net.minecraft");
        QCOMPARE(int(component->getProblemSeverity()), int(ProblemSeverity::Error));
    }

    void failingPreLaunchCommandStopsBeforeAnyGameFile()
    {
        FakeGameInstance e2e(*m_game);
        // The shell's exit code 3 is the number that has to appear in the reason. The launch below
        // is an online one, so that the update tasks are in the list and could be seen to have
        // started.
        e2e.fixture.globalSettings()->set("PreLaunchCommand", "sh -c \"exit 3\"");
        const QString log = e2e.launch(sessionFor("Alex", LaunchMode::Normal));
        QVERIFY(!e2e.succeeded);
        QCOMPARE(e2e.failReason, "Pre-Launch command failed with code 3.\n\n");
        QVERIFY2(!log.contains("FAKE GAME"), qPrintable(log));
        // None of the update tasks was started: no game file was asked for.
        for (const auto& step : e2e.instance->getLaunchTask()->steps()) {
            // MinecraftLoadAndCheck is passed over because it belongs to the Java steps, which
            // come before the command and have run by then. A wrapper that holds no task has
            // nothing that could have started.
            if (const auto* wrapper = qobject_cast<const TaskStepWrapper*>(step.get());
                wrapper && wrapper->wrappedTask() &&
                QByteArray(wrapper->wrappedTask()->metaObject()->className()) != "MinecraftLoadAndCheck")
                QVERIFY2(!wrapper->wrappedTask()->isRunning() && !wrapper->wrappedTask()->isFinished(),
                         wrapper->wrappedTask()->metaObject()->className());
        }
    }
};

// The instance's icon written into its game folder at every launch, for the game's own window.
class LaunchIconTest : public QObject
{
    Q_OBJECT

    // Hands the assembly the icon list.
    class IconHost final : public LaunchHost
    {
    public:
        const IconList* icons() const override { return list; }
        // Not owned. It has to be set before the host is given to createLaunchTask, and the tests
        // declare the IconList before the host so that the list lives longer.
        IconList* list = nullptr;
    };

    // A user's icon of one colour in the icons folder.
    static void writeUserIcon(const QString& path, QColor colour)
    {
        // One plain colour lets the tests recognise the icon by a single pixel, (4, 4), whatever
        // size it is drawn at.
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        writeFixtureFile(path, png);
    }

    // Modification time to the millisecond, or "none" without a file. Two different answers mean
    // that the file was written in between.
    static QString iconFileFacts(const MinecraftInstance& instance)
    {
        const QFileInfo file(instance.gameRoot() + "/icon.png");
        return file.exists() ? file.lastModified().toString(Qt::ISODateWithMs) : QString("none");
    }

    // Runs the launch up to the end of its icon step and on to its end (the steps after it fail for want of a
    // game): "ran", "no icon step", "written while put together" or "timed out".
    static QString runToTheIcon(MinecraftInstance& instance, const IconHost& host)
    {
        // Read before the assembly and again right after it: createLaunchTask may prepare the
        // icon, but writing it is left to the step.
        const QString before = iconFileFacts(instance);
        auto task = instance.createLaunchTask(sessionFor("Alex", LaunchMode::Offline), nullptr, &host);
        if (iconFileFacts(instance) != before)
            return "written while put together";
        // readyForLaunch gets no answer here, since the launch fails before a game could ask for
        // the go.
        QObject::connect(task.get(), &LaunchTask::requestProgress, task.get(), &LaunchTask::proceed,
                         Qt::QueuedConnection);
        // Kept in a local variable so that both iterators belong to one container and the found
        // step stays valid until the function returns.
        const auto steps = task->steps();
        const auto icon = std::find_if(steps.cbegin(), steps.cend(), [](const auto& step) {
            return QByteArray(step->metaObject()->className()) == "WriteGameIcon";
        });
        QSignalSpy finished(task.get(), &Task::finished);
        // Optional because there may be no step to watch. It is filled before start() so that a
        // step finishing inside that call is still seen.
        std::optional<QSignalSpy> iconDone;
        if (icon != steps.cend())
            iconDone.emplace(icon->get(), &Task::finished);
        task->start();
        if (iconDone && iconDone->isEmpty() && !iconDone->wait(30000))
            return "timed out";
        // The rest of the launch is waited for as well, so that no running task is dropped here
        // and the next launch of the same instance finds it free.
        if (finished.isEmpty() && !finished.wait(30000))
            return "timed out";
        return iconDone ? "ran" : "no icon step";
    }

    static QImage savedImage(const QString& path) { return QImage::fromData(readFixtureFile(path), "PNG"); }

private Q_SLOTS:
    // The test opens its instance as "game", so the last row makes that very instance the
    // community one, while "other" names a different one.
    void iconIsWrittenExceptForTheCommunityInstance_data()
    {
        QTest::addColumn<QString>("communityInstance");
        QTest::addColumn<bool>("written");
        QTest::newRow("ordinary instance") << "other" << true;
        QTest::newRow("no community instance set") << "" << true;
        QTest::newRow("community instance") << "game" << false;
    }
    void iconIsWrittenExceptForTheCommunityInstance()
    {
        QFETCH(QString, communityInstance);
        QFETCH(bool, written);
        GameFixture fixture;
        fixture.globalSettings()->registerSetting("QuillmereInstanceId", QString());
        fixture.globalSettings()->set("QuillmereInstanceId", communityInstance);
        // The file has to be there before the IconList reads the folder. Its base name, custom, is
        // the key under which the list knows it and which the instance is given as iconKey.
        writeUserIcon(fixture.dataPath() + "/icons/custom.png", Qt::red);
        IconList icons({}, fixture.dataPath() + "/icons");
        // The user's icons are read on the pool.
        QTRY_VERIFY(icons.iconFileExists("custom"));
        IconHost host;
        host.list = &icons;
        auto instance = fixture.open("game", {{"iconKey", "custom"}});
        QCOMPARE(instance->iconKey(), "custom");

        // For the community instance the step has to be missing from the task altogether; a step
        // that runs and writes nothing would give "ran" and fail here.
        QCOMPARE(runToTheIcon(*instance, host), QString(written ? "ran" : "no icon step"));
        const QString iconFile = instance->gameRoot() + "/icon.png";
        QCOMPARE(QFileInfo::exists(iconFile), written);
        if (written)
            QCOMPARE(savedImage(iconFile).pixelColor(4, 4), QColor(Qt::red));
    }

    // Only the first launch and one after the icon changed write the file; the launch puts it together without
    // touching the disk.
    void iconIsWrittenOnlyWhenItChanged()
    {
        GameFixture fixture;
        const QString userIcon = fixture.dataPath() + "/icons/custom.png";
        writeUserIcon(userIcon, Qt::red);
        IconList icons({}, fixture.dataPath() + "/icons");
        // The user's icons are read on the pool.
        QTRY_VERIFY(icons.iconFileExists("custom"));
        IconHost host;
        host.list = &icons;
        auto instance = fixture.open("game", {{"iconKey", "custom"}});
        const QString iconFile = instance->gameRoot() + "/icon.png";

        QCOMPARE(runToTheIcon(*instance, host), "ran");
        const QImage first = savedImage(iconFile);
        QCOMPARE(first.pixelColor(4, 4), QColor(Qt::red));
        // The written PNG carries a text entry that goes with the icon's content. The test relies
        // on two things about it: it is not empty, and it differs once the icon does.
        QVERIFY(!first.text("QuillmereIcon").isEmpty());
        // Setting the file's time back by an hour makes a rewrite visible: a file written again
        // would carry the present time. Without this, two launches in quick succession could
        // hardly be told apart.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        QFile file(iconFile);
        // setFileTime needs an open file, and ReadWrite keeps the content, where WriteOnly alone
        // would empty the icon.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();

        QCOMPARE(runToTheIcon(*instance, host), "ran");
        QCOMPARE(QFileInfo(iconFile).lastModified(), old);

        writeUserIcon(userIcon, Qt::blue);
        // The icon list notices the new file in its own time. The launch has to wait until the
        // list hands out blue, or it could still draw the red icon and rightly leave the file
        // alone.
        QTRY_COMPARE_WITH_TIMEOUT(icons.getIcon("custom").pixmap(QSize(8, 8)).toImage().pixelColor(4, 4),
                                  QColor(Qt::blue), 10000);
        QCOMPARE(runToTheIcon(*instance, host), "ran");
        QVERIFY(QFileInfo(iconFile).lastModified() > old);
        const QImage changed = savedImage(iconFile);
        QCOMPARE(changed.pixelColor(4, 4), QColor(Qt::blue));
        QVERIFY(changed.text("QuillmereIcon") != first.text("QuillmereIcon"));
    }

    void unwritableIconLeavesTheLaunchGoingWithAWarning()
    {
        GameFixture fixture;
        IconList icons({}, fixture.dataPath() + "/icons");
        IconHost host;
        host.list = &icons;
        auto instance = fixture.open("game");
        // A folder where the icon goes cannot be written over.
        QVERIFY(QDir().mkpath(instance->gameRoot() + "/icon.png"));
        // Runs this one step without the rest of a launch, so the result and the warnings below
        // are its own.
        LaunchStepRun run(instance.get(), &host);
        run.add<WriteGameIcon>(icons.drawIcon(instance->iconKey()), instance->gameRoot() + "/icon.png");
        // The run has to come to its end and count as a success although no icon was written; the
        // failure shows as exactly one warning that names the path.
        QVERIFY(run.run());
        QVERIFY2(run.task->wasSuccessful(), run.report().constData());
        QCOMPARE(run.linesAt(MessageLevel::Warning),
                 QStringList{"Couldn't write the instance's icon to " + instance->gameRoot() + "/icon.png"});
    }
};

// The icon tests use the GUI variant because the icon list hands out pixmaps, and QPixmap needs a
// QGuiApplication.
QUILL_TEST(LaunchAssemblyTest)
QUILL_GUI_TEST(LaunchIconTest)
#include "LaunchAssemblyTest.moc"
