#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "BuildConfigValues.h"
#include "FakeCommunitySite.h"
#include "FakeMetaServer.h"
#include "GameServicesFixture.h"
#include "LogCapture.h"
#include "SkinImages.h"
#include "TestFiles.h"
#include "TestGameInstance.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WebPagesAvailable.h"
#include "accounts/MinecraftAccount.h"
#include "app/SecretStoreTokenVault.h"
#include "app/gui/LaunchController.h"
#include "app/gui/LaunchQuestions.h"
#include "community/home/QuillmereHome.h"
#include "community/home/QuillmereWorkspace.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereResidents.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/QuillmereWebProfile.h"
#include "filesystem/FileIO.h"
#include "instances/InstanceTask.h"
#include "java/FakeJava.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "launch/MinecraftTarget.h"
#include "logs/LogModel.h"
#include "minecraft/launch/CheckJava.h"
#include "ui/framework/BasePage.h"
#include "ui/mainwindow/MainWindow.h"
#include "util/MainThreadCheck.h"

using Response = LoopbackHttpServer::Response;

namespace {
// The session's token file as a signed-in player left it; the key is the fixture's own, made here.
QByteArray sealedToken(TokenVault& vault)
{
    // The guard has to be a named local: it must still be alive while seal runs on the next line,
    // and an unnamed temporary would be gone by then.
    const MainThreadCheck::AllowedHere allowed;
    return vault.seal(FakeCommunitySite::token, "Quillmere Launcher").toLatin1();
}

// A settings or instance page that may refuse to save.
class CommunityTestPage final : public QWidget, public BasePage
{
public:
    // With no pointer given the page saves without objection. With one, the bool stays the
    // caller's: the page keeps its address, so the variable must outlive the page.
    explicit CommunityTestPage(const QString& id, bool* accepts = nullptr) : m_id(id), m_accepts(accepts) {}
    QString id() const override { return m_id; }
    // The plain id serves as display name, so a friendlier title seen in the window, such as
    // "Microsoft accounts" for the page "accounts", cannot have come from the page.
    QString displayName() const override { return m_id; }
    QIcon icon() const override { return {}; }
    // The flag is read at the moment of saving, so a test can turn a page that is already open
    // from willing to refusing and back.
    bool apply() override { return !m_accepts || *m_accepts; }

private:
    QString m_id;
    bool* m_accepts;
};

// An import of the base archive that ends only when aborted.
class WaitingImport final : public InstanceTask
{
public:
    // The aborted signal goes out before this returns, so whoever asked for the abort finds the
    // task already ended.
    bool abort() override
    {
        emitAborted();
        return true;
    }

protected:
    // Returns without reporting success or failure, which leaves the task running. It must be
    // marked abortable here, as abort is its one way to end.
    void executeTask() override { setAbortable(true); }
};

// The window over the fake site, in English, with the community layer.
struct CommunityWindowRig
{
    // The arguments are passed to the host in another order than they are taken: settings first,
    // then game type, then controllers.
    explicit CommunityWindowRig(InstanceFactory::Constructor gameType = {},
                                const QMap<QString, QVariantMap>& instanceSettings = {},
                                TestMainWindowHost::ControllerMaker controllers = {})
        : host(instanceSettings, std::move(gameType), std::move(controllers))
    {}

    // The host is declared last because it holds the address of the network object and the path of
    // the data folder. Members are destroyed in reverse order, so the host goes while both still
    // exist.
    FakeCommunitySite site;
    QTemporaryDir data;
    QNetworkAccessManager network;
    TestMainWindowHost host;

    // Call this before building a MainWindow, and check the answer. False means that the site did
    // not start or that there is no temporary folder, and then the host has not been set up at
    // all.
    bool start()
    {
        if (!site.start() || !data.isValid())
            return false;
        host.communityNetwork = &network;
        host.communityDataFolder = data.path();
        // The address is known only once the site is running, which is why the site is started
        // before anything else here.
        host.settings()->set("QuillmereSiteURLOverride", site.origin().toString());
        host.settings()->set("Language", "en");
        // A build that names its installer: without digests the pack refuses to sync at all.
        host.installerDigests = {QString(64, 'b'), QString(64, 'c')};
        return true;
    }
};

// Calls `painted` at the first paint of the widget it watches.
class FirstPaintWatch final : public QObject
{
public:
    // The watch has no parent and is meant to live on the test's stack. Qt drops an event filter
    // when its object is destroyed, so a widget that outlives the watch is not left with a
    // dangling one.
    FirstPaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter sees the event before the widget does, so the callback looks at the state just
        // before the first frame is drawn.
        if (event->type() == QEvent::Paint && m_painted) {
            watched->removeEventFilter(this);
            // The function is moved out of the member before it is called. Should the callback
            // cause another paint, the member is already empty and nothing runs twice.
            std::exchange(m_painted, nullptr)();
        }
        // False lets the event go on to the widget; true would swallow the paint.
        return false;
    }

private:
    std::function<void()> m_painted;
};

// Runs the event loop one turn at a time until `reached` holds (at most 5 s); answers whether it did.
bool turnUntil(const std::function<bool()>& reached)
{
    // The condition is tested before each pass, so one that already holds costs no turn. Tests
    // that look at a state between two turns need this: QTest's own waits may run several passes
    // before they return, and the state in between would be gone.
    QDeadlineTimer deadline(5000);
    while (!reached() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // Asked once more after the loop, so a condition met by the very last pass counts even if the
    // time ran out during it.
    return reached();
}

// The first page of the central stack; the settings workspace comes after the classic view.
QuillmereWorkspace* mainWorkspace(MainWindow& window)
{
    // Once the settings have been opened there are two workspaces in the window, so the type alone
    // does not tell them apart; the position in the stack does. A workspace whose parent is no
    // stack is passed over, and with no match the answer is null.
    for (auto* workspace : window.findChildren<QuillmereWorkspace*>())
        if (auto* stack = qobject_cast<QStackedWidget*>(workspace->parentWidget());
            stack && stack->indexOf(workspace) == 0)
            return workspace;
    return nullptr;
}

// Null when the window has no main workspace, so a test of a window without the community layer
// must not use the result unchecked.
QStackedWidget* centralStack(MainWindow& window)
{
    return mainWorkspace(window) ? qobject_cast<QStackedWidget*>(mainWorkspace(window)->parentWidget()) : nullptr;
}
QString feedbackOf(MainWindow& window)
{
    // An empty answer stands for "no message": the label is missing, hidden or blank. isHidden is
    // asked rather than isVisible because many tests never show the window, and in an unshown
    // window isVisible is false even for a label that carries a message. The home itself must
    // exist.
    auto* label = window.findChild<QuillmereHome*>()->findChild<QLabel*>("feedback");
    return label && !label->isHidden() ? label->text() : QString();
}

QString packSha256(const QByteArray& bytes)
{
    // Gives 64 lowercase hex digits, the form in which the digests are written to packwiz.json and
    // the installer list.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Everything Play needs: a Discord session with granted access, a ready Microsoft account under the client
// id in use, and the community instance "beta" with a verified pack.
struct CommunityPlayRig : CommunityWindowRig
{
    // The game type ignores the instance's own settings object, which is released when the call
    // ends, and makes a TestGameInstance over the global settings and the instance's root.
    CommunityPlayRig()
        : CommunityWindowRig([](SettingsObject* global, std::unique_ptr<SettingsObject>, const QString& root) {
            return std::make_unique<TestGameInstance>(global, root);
        })
    {}
    // For a rig that brings its own game type, instance settings and launch controllers; the play
    // setup made by start is the same for both constructors.
    CommunityPlayRig(InstanceFactory::Constructor gameType,
                     const QMap<QString, QVariantMap>& instanceSettings,
                     TestMainWindowHost::ControllerMaker controllers)
        : CommunityWindowRig(std::move(gameType), instanceSettings, std::move(controllers))
    {}

    // Paths are relative to the "minecraft" folder of "beta": "mods/quillmere.jar" becomes
    // "<beta>/minecraft/mods/quillmere.jar".
    QString gameFile(const QString& relative) const
    {
        return QDir(host.instancePath("beta")).filePath("minecraft/" + relative);
    }

    // Hides the base's start, which is not virtual, so the rig has to be started through its own
    // type. The base goes first because the steps below write into its data folder and replace
    // some of the settings and digests it leaves.
    bool start()
    {
        if (!CommunityWindowRig::start())
            return false;
        // The token is sealed with the same vault object that the host hands to the window, so the
        // session is able to open the file when it restores.
        host.communityVault = std::make_shared<SecretStoreTokenVault>(data.filePath("config/user.key"));
        writeFixtureFile(data.filePath(QuillmereSession::tokenFileName), sealedToken(*host.communityVault));
        site.routeJson("GET", "profile", FakeCommunitySite::profile());
        // This id has to equal the account's msaClientId set below. An id of one's own also needs
        // the developer-test setting: the sign-in test shows that without it the Microsoft dialog
        // does not open.
        host.clientId = "custom-client";
        host.settings()->set("QuillmereMicrosoftDevTest", true);
        // The account is filled in by hand and marked ready, so no sign-in has to run for it. Its
        // name, Builder_Two, turns up again in the launch script as "userName Builder_Two".
        MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
        account->accountData()->profile.id = "36532b5ec4423dbba24cc7e55d0f979a";
        account->accountData()->profile.name = "Builder_Two";
        account->accountData()->accountState = AccountState::Ready;
        account->accountData()->msaClientId = "custom-client";
        host.accounts()->addAccount(account);
        host.accounts()->setDefaultAccount(account);

        // The contents are plain words, as the files are only hashed and not run. What matters is
        // that each digest recorded below is taken from exactly the bytes written.
        const QByteArray bootstrap = "bootstrap jar", installer = "installer jar", mod = "community mod";
        // Replaces the made-up digests set by the base's start with those of the two jars written
        // below.
        host.installerDigests = {packSha256(bootstrap), packSha256(installer)};
        // Not the hash of any file here. It has to be the same in packwiz.json and in the
        // QuillmerePackHash setting, so that the installed pack and the expected one agree.
        const QString packHash = QString(64, 'a');
        // One managed file: the entry is keyed by its metadata file, while cachedLocation and the
        // hash describe the jar itself. Writing other bytes to mods/quillmere.jar therefore breaks
        // the match, which is how the altered-file tests provoke their message.
        const QJsonObject files{
            {"mods/quillmere.pw.toml",
             QJsonObject{{"cachedLocation", "mods/quillmere.jar"},
                         {"linkedFileHash", QJsonObject{{"type", "sha256"}, {"value", packSha256(mod)}}},
                         {"optionValue", true}}}};
        QDir().mkpath(gameFile("mods"));
        writeFixtureFile(gameFile("packwiz-installer-bootstrap.jar"), bootstrap);
        writeFixtureFile(gameFile("packwiz-installer.jar"), installer);
        writeFixtureFile(gameFile("mods/quillmere.jar"), mod);
        writeFixtureFile(
            gameFile("packwiz.json"),
            QJsonDocument(QJsonObject{{"packFileHash", QJsonObject{{"type", "sha256"}, {"value", packHash}}},
                                      {"cachedSide", "client"},
                                      {"cachedFiles", files}})
                .toJson(QJsonDocument::Compact));
        host.settings()->set("QuillmereInstanceId", "beta");
        host.settings()->set("QuillmerePackHash", packHash);
        // Each call makes new pages and hands them over with the list; the rig keeps no pointer to
        // them. "console" must be among them, since the play test expects that page to be selected
        // after a launch.
        host.instancePages = [](BaseInstance*) {
            return QList<BasePage*>{new CommunityTestPage("console"), new CommunityTestPage("mods")};
        };
        return true;
    }

    // The session has its profile and the pack is verified; the home then knows it all.
    bool waitUntilReady(MainWindow& window)
    {
        // The session is a child of the window, so it is looked up afresh for the window given. A
        // window without the community layer must not be passed here.
        auto* session = window.findChild<QuillmereSession*>();
        // The three conditions are met at different times as the event loop turns, so they are
        // polled together for up to 10 s.
        const bool ready = QTest::qWaitFor(
            [&] {
                return session->hasToken() && !session->profile().isEmpty() && window.quillmerePack()->isVerified();
            },
            10000);
        // The refresh comes after the wait so that the home reads the finished state, and it runs
        // even when the wait failed. The answer was taken before it and tells only of the wait.
        window.refreshQuillmereHome();
        return ready;
    }
};
// Answers a launch as a player who changes nothing would, and writes down what else was asked.
class PlayLaunchQuestions final : public LaunchQuestions
{
public:
    // The answers that let a launch go on are given without a note. What lands in the list marks a
    // launch that needed the player, so an empty list means it went straight through.
    bool acceptJvmArgs(QWidget*, const QString&) override { return true; }
    AccountChoice chooseAccount(QWidget*, const QString& message) override
    {
        asked << message;
        return {};
    }
    // The task is aborted at once: a progress dialog has nobody to watch it here, and the note
    // lets the test fail with a reason.
    void showProgress(QWidget*, Task* task) override
    {
        asked << "progress";
        task->abort();
    }
    // Starts the work directly with no dialog around it, and leaves no note, as this is part of an
    // ordinary launch.
    void showProgressOf(QWidget*, Task*, const std::function<void()>& start) override { start(); }
    bool askToReauthenticate(QWidget*, const QString& reason) override
    {
        asked << reason;
        return false;
    }
    MinecraftAccount::Ptr signInAgain(QWidget*) override { return nullptr; }
    bool setUpProfile(QWidget*, const MinecraftAccount::Ptr&) override
    {
        asked << "profile";
        return false;
    }
    // Setting ok to false is the answer of a player who cancels the name dialog; the empty name
    // returned with it is not an entry.
    QString askOfflineName(QWidget*, const QString& title, const QString&, const QString&, bool* ok) override
    {
        asked << title;
        *ok = false;
        return {};
    }
    bool waitForProfiler(QWidget*, const QString&) override { return true; }
    bool confirmKill(QWidget*) override { return true; }
    void showError(QWidget*, const QString& title, const QString& text) override { asked << title + ": " + text; }

    QStringList asked;
};

// Records its arguments and the launch script it is fed, up to the go, in place of the game's Java; a bounded
// wait, so a launch that never gives the go leaves nothing running.
const QByteArray playFakeJavaBody =
    "printf '%s\\n' \"$@\" > \"$LOG.args\"\n"
    "exec timeout 30 sh -c 'while IFS= read -r line; do printf \"%s\\n\" \"$line\" >> \"$0\"; "
    "case \"$line\" in launch) exit 0;; abort) exit 1;; esac; done; exit 1' \"$LOG\"";

// What a real launch of the community game needs ahead of the window's host: the game services its instance
// list makes game instances over, and a data folder for their shared files.
struct PlayGameServices
{
    // The folder must come before the services, which are given its path while they are built, and
    // it must also outlast them. Declaration order provides both.
    QTemporaryDir gameData;
    GameServicesFixture services{gameData.path()};
};

// The community rig with "beta" as a real game instance: a local game version, an asset index on the fake
// metadata server, the fake Java as its runtime, and launches that go all the way to the Java process.
// "beta"'s own settings ask to join another server on every launch.
struct CommunityLaunchRig : PlayGameServices, CommunityPlayRig
{
    // The base with the game services is named first in the class head, so it is complete when its
    // gameType is passed to the play rig here. With the two bases swapped, this line would use an
    // object not yet built. The lambda refers to questions and launchHost, which are built after
    // the bases, so it is meant for calls made once the rig stands.
    CommunityLaunchRig()
        : CommunityPlayRig(services.gameType(),
                           {{"beta",
                             {{"InstanceType", "OneSix"},
                              {"JoinServerOnLaunch", true},
                              {"JoinServerOnLaunchAddress", "own.example.org:25570"}}}},
                           [this](TestMainWindowHost& launcher) -> std::unique_ptr<LaunchControllerBase> {
                               // The services are given by position. The empty braces hold the
                               // places of those left out, so a field added to or removed from the
                               // structure shifts what follows.
                               return std::make_unique<LaunchController>(LaunchController::Services{
                                   launcher.accounts(),
                                   launcher.settings(),
                                   &questions,
                                   {},
                                   {},
                                   &launchHost,
                                   {},
                                   // The log's look-ups of the account services stay on this machine.
                                   {"127.0.0.1"}});
                           })
    {}

    bool start()
    {
        // The game services are asked first; if they are not valid, the play setup is not begun.
        if (!services.isValid() || !CommunityPlayRig::start())
            return false;
        SettingsObject* global = host.settings();
        services.useStoreFor(global);
        global->set("AutomaticJavaSwitch", false);
        global->set("JavaPath", java.path());
        // The runtime counts as probed already: the fake answers only the game's launch.
        global->set("JavaSignature",
                    CheckJava::javaSignature(java.path(), QFileInfo(java.path()).lastModified().toMSecsSinceEpoch()));
        // These values stand in for what a probe of the runtime would have reported. They go with
        // the signature set just above, which is made from the fake's path and modification time
        // in milliseconds, so rewriting the fake afterwards would leave the signature out of date.
        global->set("JavaVersion", "17.0.15");
        global->set("JavaArchitecture", "64");
        global->set("JavaRealArchitecture", "amd64");
        global->set("JavaVendor", "Test");

        // Served before the game's description is put together, because the description quotes the
        // index's address and SHA-1.
        const FakeMetaServer::StoreFile index = services.meta()->serveAssetIndex("community", {});
        // The main class given here is what the test later looks for in the launch script. The jar
        // is marked local, and its name maps to a file in the instance:
        // "net.example:community-game:1" drops the group and becomes
        // libraries/community-game-1.jar, written below.
        const QJsonObject game{
            {"formatVersion", 1},
            {"uid", "net.minecraft"},
            {"version", "1.20.1"},
            {"name", "Minecraft"},
            {"type", "release"},
            {"mainClass", "net.example.CommunityGame"},
            {"minecraftArguments", "--username ${auth_player_name}"},
            {"mainJar", QJsonObject{{"name", "net.example:community-game:1"}, {"OVX-hint", "local"}}},
            {"assetIndex", QJsonObject{{"id", "community"},
                                       {"url", index.url.toString()},
                                       {"sha1", index.sha1},
                                       {"size", 1},
                                       {"totalSize", 1}}}};
        const QString root = host.instancePath("beta");
        // The file is named after the uid, and ovx-pack.json lists the same uid "net.minecraft".
        // The two must stay in step for the list to lead to this description.
        writeFixtureFile(root + "/patches/net.minecraft.json", QJsonDocument(game).toJson());
        writeFixtureFile(root + "/ovx-pack.json",
                         QJsonDocument(QJsonObject{{"formatVersion", 1},
                                                   {"components", QJsonArray{QJsonObject{{"uid", "net.minecraft"}}}}})
                             .toJson());
        QDir().mkpath(root + "/libraries");
        writeFixtureFile(root + "/libraries/community-game-1.jar", "the game, never run");
        return true;
    }

    // The lines the fake Java was fed; empty when it never ran.
    QStringList launchScript() const { return QString::fromUtf8(java.log()).split('\n', Qt::SkipEmptyParts); }
    // The argument file is asked for rather than the log because it is written before the first
    // line is read. It therefore shows even a run that was fed nothing.
    bool javaRan() const { return QFileInfo::exists(java.logPath() + ".args"); }

    // The script first saves its arguments to "$LOG.args", then hands over to a reader whose $0 is
    // the log path. The reader appends each input line to the log and ends with status 0 after
    // "launch", but with 1 after "abort" or at the end of the input. The timeout stops it after 30
    // s.
    FakeJava java{playFakeJavaBody};
    PlayLaunchQuestions questions;
    LaunchHost launchHost;
};
}  // namespace

// Each slot has its own rig and window, so no state passes from one test to the next. Within a
// slot the window is declared after the rig and so is destroyed before the host it points to. A
// slot whose name ends in _data supplies the rows for the slot of the same name.
class MainWindowCommunityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutANetworkThereIsNoCommunityLayer()
    {
        // The host is used as it comes, with no communityNetwork set. That alone must keep both
        // pack and session from being made.
        TestMainWindowHost host;
        MainWindow window(&host);
        QVERIFY(!window.quillmerePack());
        QVERIFY(!window.findChild<QuillmereSession*>());
    }

    // Sets the host up by hand instead of through a rig, as it needs the vault and the token file
    // but none of the pack or account setup.
    void sessionRestoresOnTheFirstTurnAndOpensTheBrowser()
    {
        FakeCommunitySite site;
        QVERIFY(site.start());
        QTemporaryDir data;
        QNetworkAccessManager network;
        TestMainWindowHost host;
        host.communityNetwork = &network;
        host.communityDataFolder = data.path();
        host.communityVault = std::make_shared<SecretStoreTokenVault>(data.filePath("config/user.key"));
        host.settings()->set("QuillmereSiteURLOverride", site.origin().toString());
        host.settings()->set("Language", "en");
        // Written before the window exists, so the file is there when the session looks for it.
        writeFixtureFile(data.filePath(QuillmereSession::tokenFileName), sealedToken(*host.communityVault));
        site.routeJson("GET", "profile", FakeCommunitySite::profile());

        MainWindow window(&host);
        QVERIFY(window.quillmerePack());
        auto* session = window.findChild<QuillmereSession*>();
        QVERIFY(session);
        // The file is already on disk, yet right after construction the session has no token: the
        // restore waits for the event loop and does not hold up the window.
        QVERIFY(!session->hasToken());
        QTRY_VERIFY_WITH_TIMEOUT(session->hasToken() && !session->isBusy(), 10000);
        // Restoring asks for the profile once; a second request would mean that the restore ran
        // twice.
        QCOMPARE(site.requestsTo("profile").size(), 1);
        QCOMPARE(session->statusText(), QString("Discord connected · Quillmere profile found"));

        // A sign-in after a disconnection opens the confirmation page through the host.
        site.routeJson("POST", "revoke", {});
        site.routeJson("POST", "device", site.deviceReply());
        // The new sign-in starts at once, without waiting for the revocation, so both replies have
        // to be in place before this line.
        session->disconnectAccount();
        session->start();
        // The whole list is compared, so the test also fails if the page is opened twice or
        // something else is opened besides it.
        QTRY_COMPARE_WITH_TIMEOUT(host.openedPaths, QStringList{site.confirmationAddress()}, 10000);
    }

    void startsOnTheCommunityWorkspace()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QCOMPARE(window.accessibleName(), QString("Quillmere Launcher"));
        QCOMPARE(window.minimumSize(), QSize(1000, 680));
        QuillmereWorkspace* workspace = mainWorkspace(window);
        QVERIFY(workspace);
        // A navigation button is named "nav-" followed by the id of its page; the tests below find
        // buttons the same way.
        for (const char* name : {"nav-news", "nav-map", "nav-wiki"})
            QVERIFY2(workspace->findChild<QPushButton*>(name), name);
        QStackedWidget* stack = centralStack(window);
        QCOMPARE(stack->indexOf(workspace), 0);
        QCOMPARE(stack->currentWidget(), workspace);
        // The strip sits above the stack, in the central widget.
        QVERIFY(window.centralWidget()->isAncestorOf(window.findChild<QuillmereResidents*>()));
        QVERIFY(window.centralWidget()->isAncestorOf(stack));

        window.show();
        // The bars are hidden on a later turn of the event loop, after the window is shown, hence
        // the wait. The checks that follow do not wait, so the other bars and the status bar must
        // be hidden by the time the main one is.
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        QVERIFY(window.findChild<QToolBar*>("instanceToolBar")->isHidden());
        QVERIFY(window.findChild<QToolBar*>("newsToolBar")->isHidden());
        QVERIFY(window.statusBar()->isHidden());
        for (const char* name : {"actionAddInstance", "actionCopyInstance", "actionDeleteInstance",
                                 "actionRenameInstance", "actionChangeInstGroup", "actionLaunchInstance"}) {
            // Both states matter: an action that is invisible is gone from menus and bars, and one
            // that is disabled cannot be chosen by the user in other ways either.
            auto* action = window.findChild<QAction*>(name);
            QVERIFY2(!action->isVisible() && !action->isEnabled(), name);
        }
    }

    // The window's first frame shows the home's plain surface; the steps and Play follow on the next turn.
    void theHomeFillsInAfterTheFirstPaint()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        auto* home = window.findChild<QuillmereHome*>();
        QVERIFY(home);
        bool painted = false;
        // Starts at the failing value, so the check below can pass only if the callback really
        // looked at the surface.
        bool surfaceAtFirstPaint = true;
        // Installed before the window is shown; any later and the first paint might already be
        // over.
        FirstPaintWatch watch(home, [&] {
            painted = true;
            const QWidget* surface = home->findChild<QWidget*>("surface");
            surfaceAtFirstPaint = surface && surface->isVisible();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An exposed window need not have been painted yet, so the paint is waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(painted, 5000);
        QVERIFY(!surfaceAtFirstPaint);
        // The surface is looked up anew on every poll, because it may not exist at all until the
        // turn that fills the home in.
        QTRY_VERIFY_WITH_TIMEOUT(
            home->findChild<QWidget*>("surface") && home->findChild<QWidget*>("surface")->isVisible(), 5000);
        // Not waited for: the Play button has to appear together with the surface.
        QVERIFY(home->findChild<QPushButton*>("play")->isVisible());
    }

    void altHomeLeavesTheSettingsForTheWorkspace()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settingsPages = [] {
            return QList<BasePage*>{new CommunityTestPage("launcher-settings"), new CommunityTestPage("accounts")};
        };
        MainWindow window(&rig.host);
        window.showQuillmereSettings("accounts");
        QStackedWidget* stack = centralStack(window);
        auto* settings = qobject_cast<QuillmereWorkspace*>(stack->currentWidget());
        // The settings live in a second workspace of the same type, so the test checks that it is
        // not the main one as well as that the cast succeeded.
        QVERIFY(settings && settings != mainWorkspace(window));
        QCOMPARE(settings->selectedPage()->id(), QString("accounts"));
        // The strip names the page shown.
        QCOMPARE(window.findChild<QLabel*>("residentPageTitle")->text(), QString("Microsoft accounts"));

        QAction* home = nullptr;
        // Searches the actions attached to the window itself by their key sequence, since that is
        // what makes Alt+Home work wherever the focus is within the window.
        for (QAction* action : window.actions())
            if (action->shortcut() == QKeySequence(Qt::ALT | Qt::Key_Home))
                home = action;
        QVERIFY(home);
        home->trigger();
        QCOMPARE(stack->currentWidget(), mainWorkspace(window));

        // The settings workspace is made once and told about each opening.
        window.showQuillmereSettings({});
        // The same widget comes back. An empty page id asks for the settings without naming a
        // page.
        QCOMPARE(stack->currentWidget(), settings);
        // The host counted both openings although the workspace was made once; the next line rules
        // out a third workspace.
        QCOMPARE(rig.host.settingsOpenings, 2);
        QCOMPARE(window.findChildren<QuillmereWorkspace*>().size(), 2);
    }

    void toolPagesOpenOnlyForTheCommunityInstance()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        // The map is a page of the site and not of an instance, so it opens with no community
        // instance set.
        window.showQuillmereTools("map");
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("map"));
        // "alpha" exists, but no setting names it the community instance. The call has to answer
        // false and leave the page on show alone.
        BaseInstance* alpha = rig.host.instances()->getInstanceById("alpha");
        QVERIFY(!window.showQuillmereInstance(alpha, "console"));
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("map"));
        // Without a community instance its tools lead back home, which says why.
        window.showQuillmereTools("mods");
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("home"));
    }

    void theCommunityInstanceOpensInTheWorkspace()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settings()->set("QuillmereInstanceId", "beta");
        int pagesMade = 0;
        rig.host.instancePages = [&pagesMade](BaseInstance*) {
            ++pagesMade;
            return QList<BasePage*>{new CommunityTestPage("console"), new CommunityTestPage("mods")};
        };
        MainWindow window(&rig.host);
        QuillmereWorkspace* workspace = mainWorkspace(window);
        BaseInstance* beta = rig.host.instances()->getInstanceById("beta");
        // An empty page id selects the instance's first page, which is "console" in the list
        // above.
        QVERIFY(window.showQuillmereInstance(beta, {}));
        QCOMPARE(workspace->selectedPage()->id(), QString("console"));
        window.showQuillmereTools("mods");
        QCOMPARE(workspace->selectedPage()->id(), QString("mods"));
        // A refresh with the pages in place must use them again. The count shows that the factory
        // ran once for all three calls, and the single button that no page was added twice.
        window.refreshQuillmereHome();
        QCOMPARE(pagesMade, 1);
        QCOMPARE(workspace->findChildren<QPushButton*>("nav-console").size(), 1);
        QCOMPARE(workspace->findChild<QPushButton*>("nav-console")->property("navGroup").toString(), QString("game"));
    }

    // The first screen shows none of the community instance's pages: they are made after it, one per turn of
    // the event loop, and then stand in the game group and open like any other.
    void theCommunityInstancePagesComeAfterTheFirstScreen()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settings()->set("QuillmereInstanceId", "beta");
        rig.host.instancePages = [](BaseInstance*) {
            return QList<BasePage*>{new CommunityTestPage("console"), new CommunityTestPage("mods")};
        };
        MainWindow window(&rig.host);
        window.show();
        QuillmereWorkspace* workspace = mainWorkspace(window);
        auto* mainToolBar = window.findChild<QToolBar*>("mainToolBar");
        // Hiding the bars marks the end of the first screen's work. Turning the loop step by step
        // stops right there, before any instance page has been made, so the three checks below see
        // that moment.
        QVERIFY(turnUntil([&] { return mainToolBar->isHidden(); }));
        QCOMPARE(workspace->selectedPage()->id(), QString("home"));
        QVERIFY(!workspace->findChild<QPushButton*>("nav-console"));
        QVERIFY(!workspace->findChild<QPushButton*>("nav-mods"));

        // The loop stops on the turn that adds the first page. That "nav-mods" is still missing
        // then proves that the pages come on separate turns.
        QVERIFY(turnUntil([&] { return workspace->findChild<QPushButton*>("nav-console"); }));
        QVERIFY(!workspace->findChild<QPushButton*>("nav-mods"));
        QVERIFY(turnUntil([&] { return workspace->findChild<QPushButton*>("nav-mods"); }));
        QPushButton* mods = workspace->findChild<QPushButton*>("nav-mods");
        QCOMPARE(mods->property("navGroup").toString(), QString("game"));
        QVERIFY(mods->isVisibleTo(&window));
        mods->click();
        QCOMPARE(workspace->selectedPage()->id(), QString("mods"));
        // Compares the objects and not just the ids: the page selected by the click is the one the
        // workspace keeps.
        QCOMPARE(workspace->selectedPage(), workspace->getPage("mods"));
    }

    // Pages belong to the instance they were made for: when the community instance changes, those still to
    // come are dropped and those shown leave the workspace and let go of their instance once deleted. The
    // workspace keeps the pages of one instance only.
    void pagesStillToComeAreDroppedWhenTheCommunityInstanceChanges()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settings()->set("QuillmereInstanceId", "beta");
        // Records for which instance pages were asked, so the test can tell a dropped list from
        // one made anew.
        QStringList madeFor;
        // A QPointer turns null when its object is deleted, which is how the test sees a page go
        // without owning it.
        QPointer<CommunityTestPage> shown;
        QPointer<CommunityTestPage> dropped;
        rig.host.instancePages = [&madeFor, &shown, &dropped](BaseInstance* instance) {
            madeFor << instance->id();
            shown = new CommunityTestPage("console");
            dropped = new CommunityTestPage("mods");
            return QList<BasePage*>{shown.data(), dropped.data()};
        };
        MainWindow window(&rig.host);
        window.show();
        QuillmereWorkspace* workspace = mainWorkspace(window);
        // Stops with "console" in place and "mods" still waiting, the moment at which the change
        // of instance has to be handled.
        QVERIFY(turnUntil([&] { return workspace->findChild<QPushButton*>("nav-console"); }));
        BaseInstance* beta = rig.host.instances()->getInstanceById("beta");
        // A page made for an instance keeps it marked as in use. The check after the change shows
        // that the mark goes away with the pages.
        QVERIFY(beta->isInUse());
        rig.host.settings()->set("QuillmereInstanceId", "alpha");
        // Lets the turns on which "mods" would have been added go by while the setting already
        // names "alpha". The page must not be handed to the workspace then.
        QTest::qWait(50);
        window.refreshQuillmereHome();
        // Waits for the page to be deleted and not only removed from view, because it lets go of
        // its instance when it is destroyed.
        QVERIFY(turnUntil([&] { return !shown; }));
        QVERIFY(!workspace->getPage("console"));
        QVERIFY(!workspace->findChild<QPushButton*>("nav-console"));
        QVERIFY(!workspace->findChild<QPushButton*>("nav-mods"));
        // The factory ran once, for "beta"; up to this point no pages have been asked for on
        // behalf of "alpha".
        QCOMPARE(madeFor, QStringList{"beta"});
        QVERIFY(!beta->isInUse());
        // A page never handed out goes with its makers.
        QVERIFY(!dropped);
    }

    // The workspace keeps one page of an id: a second one made for it is freed rather than left unowned.
    void aSecondPageOfAnIdIsFreed()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settings()->set("QuillmereInstanceId", "beta");
        QPointer<CommunityTestPage> first;
        QPointer<CommunityTestPage> second;
        rig.host.instancePages = [&first, &second](BaseInstance*) {
            first = new CommunityTestPage("console");
            second = new CommunityTestPage("console");
            // "mods" comes last on purpose. Pages are added in order, so once its button shows,
            // both pages named "console" have been dealt with.
            return QList<BasePage*>{first.data(), second.data(), new CommunityTestPage("mods")};
        };
        MainWindow window(&rig.host);
        window.show();
        QuillmereWorkspace* workspace = mainWorkspace(window);
        QVERIFY(turnUntil([&] { return workspace->findChild<QPushButton*>("nav-mods"); }));
        // The second page is deleted, while the first stays and is the one found under the id. An
        // exchange of the two would fail the next two checks.
        QVERIFY(!second);
        QVERIFY(first);
        QCOMPARE(workspace->getPage("console"), first.data());
        QCOMPARE(workspace->findChildren<QPushButton*>("nav-console").size(), 1);
    }

    void appliedSettingsKeepTheClassicBarsHidden()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        // Brings the bar back by hand, as applying the classic settings could; the signal on the
        // next line must hide it again.
        window.findChild<QToolBar*>("mainToolBar")->show();
        emit rig.host.globalSettingsApplied();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        QVERIFY(window.statusBar()->isHidden());
    }

    // A language chosen on the settings page: the settings stay shown, the classic bars stay hidden and every
    // community text, the settings navigation's included, follows the new language.
    void aLanguageChangeKeepsTheSettingsViewAndItsLanguage()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.settingsPages = [] {
            return QList<BasePage*>{new CommunityTestPage("launcher-settings"), new CommunityTestPage("accounts")};
        };
        MainWindow window(&rig.host);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        window.showQuillmereSettings("launcher-settings");
        QStackedWidget* stack = centralStack(window);
        QWidget* settings = stack->currentWidget();
        QVERIFY(settings != mainWorkspace(window));
        // Collects the home buttons of both workspaces in either language, one from each. A button
        // left untranslated would show up as a mixed pair.
        const auto homeButtons = [&window] {
            QStringList texts;
            for (QuillmereWorkspace* workspace : window.findChildren<QuillmereWorkspace*>())
                for (QPushButton* button : workspace->findChildren<QPushButton*>())
                    if (button->text() == "Home" || button->text() == "Accueil")
                        texts << button->text();
            return texts;
        };
        QCOMPARE(homeButtons(), (QStringList{"Home", "Home"}));

        rig.host.settings()->set("Language", "fr");
        // The event is sent by hand, since the test installs no translator that would make Qt send
        // it. The setting is changed first because the texts are worked out again while the event
        // is handled.
        QEvent languageChange(QEvent::LanguageChange);
        QApplication::sendEvent(&window, &languageChange);
        window.findChild<QToolBar*>("mainToolBar")->show();
        emit rig.host.globalSettingsApplied();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QToolBar*>("mainToolBar")->isHidden(), 5000);
        QVERIFY(window.findChild<QToolBar*>("instanceToolBar")->isHidden());
        // The same widget has to be on show, so the settings were neither closed nor rebuilt for
        // the new language.
        QCOMPARE(stack->currentWidget(), settings);
        QCOMPARE(homeButtons(), (QStringList{"Accueil", "Accueil"}));
    }

    void theWikiPageGoesBeforeItsWebProfile()
    {
        if (!webPagesAvailable())
            QSKIP("this build has no web pages");
        // Chromium refuses to start as root with its sandbox, and there is no GPU here.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Flags already present in the environment are kept. Both variables have to be set before
        // the web engine starts, as it reads them at that time.
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.site.server().route("GET", "/launcher/wiki",
                                Response::ok("<!doctype html><body>wiki</body>").header("Content-Type", "text/html"));
        // Declared outside the inner block so that it still records while the window and its web
        // page are torn down; the message looked for at the end appears at that point.
        LogCapture log;
        {
            MainWindow window(&rig.host);
            window.showQuillmereTools("wiki");
            auto* wiki = static_cast<QuillmereSitePage*>(mainWorkspace(window)->getPage("wiki"));
            // The web engine starts on its own time; the window may have shown another page meanwhile.
            QTRY_VERIFY_WITH_TIMEOUT(wiki->hasBrowser(), 20000);
            // Returns to the wiki so that its view exists; the checks after it rely on the page
            // being the one on show.
            window.showQuillmereTools("wiki");
            QVERIFY(wiki->hasView());
            // One request means that coming back to the page did not load it a second time.
            QTRY_COMPARE_WITH_TIMEOUT(rig.site.server().requestCount("/launcher/wiki"), 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(wiki->findChild<QLabel*>("siteStatus")->isHidden(), 20000);
        }
        // Qt WebEngine logs this warning when a profile is released while one of its pages still
        // exists, so its absence shows that the page went first. The captured log is printed if
        // the check fails.
        QVERIFY2(!log.lines().join('\n').contains("Release of profile requested"), qPrintable(log.lines().join('\n')));
    }

    void playPassesTheCommunityTarget_data()
    {
        QTest::addColumn<bool>("join");
        QTest::newRow("play joins nothing, whatever the instance says") << false;
        QTest::newRow("join goes to the community server") << true;
    }
    void playPassesTheCommunityTarget()
    {
        QFETCH(bool, join);
        CommunityPlayRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QuillmereHome* home = window.findChild<QuillmereHome*>();
        QVERIFY(rig.waitUntilReady(window));
        // Play and Join have separate conditions on the home, so each row checks the one for its
        // own button.
        QVERIFY(join ? home->canLaunchGame() : home->canPlayMinecraft());
        emit home->playRequested(join);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.launchTargets.size(), 1, 10000);
        const MinecraftTarget::Ptr target = rig.host.launchTargets.first();
        // Even Play passes a target, an empty one. An empty target says "join nothing" outright,
        // where a null one could leave room for the instance's own join setting.
        QVERIFY(target);
        QCOMPARE(target->address, join ? QString(QUILL_COMMUNITY_SERVER_HOST) : QString());
        // Port 0 goes with the empty address; Join uses the default port with the community host.
        QCOMPARE(target->port, join ? MinecraftTarget::defaultPort : quint16(0));
        QVERIFY(target->world.isEmpty());
        // The game logs are shown; the test launcher refuses every launch.
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("console"));
        QCOMPARE(feedbackOf(window), QString("The game could not start. Check the game logs."));
    }

    void anAlteredManagedFileStopsTheLaunch()
    {
        CommunityPlayRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QuillmereHome* home = window.findChild<QuillmereHome*>();
        QVERIFY(rig.waitUntilReady(window));
        // Changed after the pack was found verified. That earlier result must not be enough, so
        // Play has to read the files again.
        writeFixtureFile(rig.gameFile("mods/quillmere.jar"), "changed after the start");
        emit home->playRequested(false);
        QTRY_VERIFY2_WITH_TIMEOUT(feedbackOf(window).startsWith("Managed file missing or modified: "),
                                  qPrintable(feedbackOf(window)), 10000);
        // The host records a target for each launch it is asked for; an empty list shows that the
        // launch was stopped before that.
        QVERIFY(rig.host.launchTargets.isEmpty());
    }

    void playChecksThePackOnThePoolAndLaunchesOnce()
    {
        CommunityPlayRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QuillmereHome* home = window.findChild<QuillmereHome*>();
        QVERIFY(rig.waitUntilReady(window));
        // Keeps the pool's threads occupied, so a check handed to the pool cannot begin until the
        // release below. That gives the test a moment in which Play has been pressed and nothing
        // has been checked.
        ThreadPoolBlocker pool;
        QVERIFY(pool.isBlocking());
        emit home->playRequested(false);
        // A second press while the files are checked starts nothing more.
        emit home->playRequested(false);
        // Time enough for a launch that did not wait for the check to show itself.
        QTest::qWait(100);
        QVERIFY(rig.host.launchTargets.isEmpty());
        QCOMPARE(feedbackOf(window), QString());
        // A file changed before the check reached it is caught by it.
        writeFixtureFile(rig.gameFile("mods/quillmere.jar"), "changed while waiting");
        // From here on the check runs, and it finds the bytes written on the line above.
        pool.release();
        QTRY_VERIFY2_WITH_TIMEOUT(feedbackOf(window).startsWith("Managed file missing or modified: "),
                                  qPrintable(feedbackOf(window)), 10000);
        QVERIFY(rig.host.launchTargets.isEmpty());

        // The same bytes as in the rig's start, so the recorded hash matches again. The presses
        // that follow also show that a failed check does not block later ones.
        writeFixtureFile(rig.gameFile("mods/quillmere.jar"), "community mod");
        emit home->playRequested(false);
        emit home->playRequested(false);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.launchTargets.size(), 1, 10000);
        // A second launch would arrive after the first, so the count is taken again after a pause.
        QTest::qWait(200);
        QCOMPARE(rig.host.launchTargets.size(), 1);
    }

    void playStartsTheCommunityGame_data()
    {
        QTest::addColumn<bool>("join");
        QTest::addColumn<QStringList>("serverLines");
        // The rig's "beta" asks to join a server of its own, so an empty list here means that this
        // setting was overruled and not merely absent.
        QTest::newRow("play joins no server, whatever the instance says") << false << QStringList{};
        QTest::newRow("join goes to the community server on the default port")
            << true << QStringList{"serverAddress " QUILL_COMMUNITY_SERVER_HOST, "serverPort 25565"};
    }
    void playStartsTheCommunityGame()
    {
        QFETCH(bool, join);
        QFETCH(QStringList, serverLines);
        CommunityLaunchRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QuillmereHome* home = window.findChild<QuillmereHome*>();
        QVERIFY(rig.waitUntilReady(window));
        emit home->playRequested(join);
        QTRY_COMPARE_WITH_TIMEOUT(rig.host.launchTargets.size(), 1, 10000);
        BaseInstance* beta = rig.host.instances()->getInstanceById("beta");
        // The launch runs to the end of the fake Java, which stops as soon as it has read
        // "launch". The long limit leaves room for the steps before it.
        const bool ended = QTest::qWaitFor([&] { return rig.host.tracker().runningInstances() == 0; }, 60000);
        // A launch still going at the limit is stopped, so that it does not run on while the
        // window and the rig are taken down.
        if (!ended)
            rig.host.kill(beta);
        // Read before any check, so that each failure below can print the launch's log. There may
        // be no launch task if the launch broke off early.
        const QString log = beta->getLaunchTask() ? beta->getLaunchTask()->getLogModel()->toPlainText() : QString();
        QVERIFY2(ended, qPrintable(log));
        QVERIFY2(rig.javaRan(), qPrintable(log));
        QVERIFY2(!beta->getLaunchTask()->isRunning() && beta->getLaunchTask()->wasSuccessful(),
                 qPrintable(beta->getLaunchTask()->failReason() + '\n' + log));
        // An empty list means that no account choice, sign-in, progress dialog or error came up on
        // the way.
        QCOMPARE(rig.questions.asked, QStringList{});
        QCOMPARE(feedbackOf(window), QString());

        const QStringList script = rig.launchScript();
        QVERIFY2(script.contains("mainClass net.example.CommunityGame"), qPrintable(script.join('\n')));
        // The fake stops reading at "launch", so this is the last line it can have logged when the
        // launch succeeded.
        QCOMPARE(script.last(), QString("launch"));
        // The community Microsoft account plays, in online mode.
        QVERIFY2(script.contains("userName Builder_Two"), qPrintable(script.join('\n')));
        // Gathers every line that would send the game to a server or into a world. Comparing the
        // whole list catches an unwanted line as well as a missing one.
        QStringList server;
        for (const QString& line : script)
            if (line.startsWith("serverAddress") || line.startsWith("serverPort") || line.startsWith("worldName"))
                server << line;
        QCOMPARE(server, serverLines);
        // The instance's own join setting reaches the game in no form.
        QVERIFY2(!script.join('\n').contains("own.example.org"), qPrintable(script.join('\n')));
    }

    void anAlteredManagedFileStartsNoGame()
    {
        CommunityLaunchRig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.host);
        QuillmereHome* home = window.findChild<QuillmereHome*>();
        QVERIFY(rig.waitUntilReady(window));
        writeFixtureFile(rig.gameFile("mods/quillmere.jar"), "changed after the start");
        emit home->playRequested(true);
        QTRY_VERIFY2_WITH_TIMEOUT(feedbackOf(window).startsWith("Managed file missing or modified: "),
                                  qPrintable(feedbackOf(window)), 10000);
        // The message has to name the file, so that the player learns which one to look at.
        QVERIFY(feedbackOf(window).contains("mods/quillmere.jar"));
        QVERIFY(rig.host.launchTargets.isEmpty());
        QCOMPARE(rig.host.tracker().runningInstances(), 0);
        BaseInstance* beta = rig.host.instances()->getInstanceById("beta");
        // No launch task was even created, which is stricter than finding none running.
        QVERIFY(!beta->getLaunchTask());
        // Nothing was merely queued either.
        QTest::qWait(200);
        QVERIFY(!rig.javaRan());
        QVERIFY(!beta->isRunning());
    }

    void noticeShowsItsAuthorsFaceAndLinksToTheSiteInUse()
    {
        CommunityPlayRig rig;
        QVERIFY(rig.start());
        // A second server, separate from the site, so that requests for faces are counted on their
        // own.
        LoopbackHttpServer faces;
        QVERIFY(faces.start());
        const QByteArray png = SkinImages::png(SkinImages::filled(64, 64, Qt::darkCyan));
        const QString facePath = "/faces/render/FACE/Miner_01/JAVA";
        faces.route("GET", facePath, Response::ok(png).header("Content-Type", "image/png"));
        // Set before the window is built. The address of a face is this base followed by the
        // render path, which holds the author's name: "/faces" and "/render/FACE/Miner_01/JAVA".
        rig.host.settings()->set("QuillmereFaceURLOverride", faces.url("/faces").toString());
        const QString id = "00000000-0000-4000-8000-000000000001";
        const QJsonObject notice{{"id", id}, {"author_name", "Miner_01"}, {"title", "Notice"}, {"body", "Text"}};
        // The same route answers for all kinds of entries, and only a query for notices gets one.
        // Otherwise the notice would show up in the other feeds too. The handler uses the locals
        // above by reference, so they have to stay alive as long as requests can come.
        rig.site.server().route("GET", rig.site.apiPath("feed"), [&](const LoopbackHttpServer::Request& request) {
            const QJsonArray entries = request.query.contains("kind=notice") ? QJsonArray{notice} : QJsonArray();
            return Response::ok(QJsonDocument(QJsonObject{{"version", 1}, {"entries", entries}}).toJson());
        });
        MainWindow window(&rig.host);
        QVERIFY(rig.waitUntilReady(window));
        // The home's cards are part of the window once it has been on screen.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QWidget* feed = nullptr;
        // The card is made after the window is shown, so the lookup is repeated and its result
        // kept for the checks below.
        QVERIFY(QTest::qWaitFor([&] { return (feed = window.findChild<QWidget*>("feed-notice")) != nullptr; }, 10000));
        QLabel* face = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The label may be there before its picture has been fetched, so the wait goes on
                // until the pixmap is filled.
                face = feed->findChild<QLabel*>("playerFace");
                return face && !face->pixmap().isNull();
            },
            10000));
        // The picture is asked for at 64 pixels, as the query checked below shows, but the label
        // holds it at 32 by 32.
        QCOMPARE(face->pixmap().size(), QSize(32, 32));
        QCOMPARE(faces.requestCount(facePath), 1);
        QCOMPARE(faces.requests().first().query, QString("size=64"));

        QLabel* siteLink = nullptr;
        // Found by its text; if no label carries the link, the pointer stays null and the check
        // below reports it.
        for (QLabel* label : feed->findChildren<QLabel*>())
            if (label->text().contains("Read on the website"))
                siteLink = label;
        QVERIFY(siteLink);
        emit siteLink->linkActivated("site");
        QVERIFY(!rig.host.openedPaths.isEmpty());
        // The address is built from the site in use, the path and the notice's id, so for this
        // notice it ends in "/communaute/00000000-0000-4000-8000-000000000001".
        QCOMPARE(rig.host.openedPaths.last(), rig.site.origin().toString() + "/communaute/" + id);
    }

    void toolPagesWaitForTheCommunityInstance()
    {
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.importMaker = [](const QUrl&) -> InstanceTask* { return new WaitingImport; };
        MainWindow window(&rig.host);
        window.showQuillmereTools("mods");
        // With no community instance, the request for its tools leads to this message instead of a
        // page.
        QCOMPARE(feedbackOf(window),
                 QString("Install Quillmere Beta to open its tools. Launcher settings remain available."));
        // The import it starts does not end by itself, so the pack is busy for certain when the
        // tools are asked for again and the other message is due.
        window.quillmerePack()->installOrUpdate();
        window.showQuillmereTools("mods");
        QCOMPARE(feedbackOf(window), QString("Pack synchronization is in progress. Wait before editing its files."));
        QCOMPARE(mainWorkspace(window)->selectedPage()->id(), QString("home"));
        // Ends the waiting import, so the window is not taken down with the job still running.
        window.quillmerePack()->cancel();
    }

    void microsoftSignInNeedsAKnownClientId_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("developerTest");
        QTest::addColumn<bool>("opens");
        // Without an id the dialog must stay closed even with developer testing on, so that
        // setting does not stand in for an id.
        QTest::newRow("no client id") << QString() << true << false;
        QTest::newRow("own client id without developer testing") << "custom-client" << false << false;
        QTest::newRow("own client id with developer testing") << "custom-client" << true << true;
    }
    void microsoftSignInNeedsAKnownClientId()
    {
        QFETCH(QString, clientId);
        QFETCH(bool, developerTest);
        QFETCH(bool, opens);
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        rig.host.clientId = clientId;
        rig.host.settings()->set("QuillmereMicrosoftDevTest", developerTest);
        MainWindow window(&rig.host);
        bool opened = false;
        // The sign-in dialog is modal and holds up the signal until it closes. The timer fires
        // inside the dialog's own event loop, notes that it opened, and closes it; without that
        // the test would hang.
        QTimer closer;
        connect(&closer, &QTimer::timeout, &closer, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget();
                modal && modal->objectName() == "quillmereMicrosoftLogin") {
                opened = true;
                modal->close();
            }
        });
        // Has to run before the signal is emitted, since the next line does not return while a
        // dialog is open.
        closer.start(10);
        emit window.findChild<QuillmereHome*>()->microsoftSignInRequested();
        // Checked without a wait: when the signal returns, the dialog has either been opened and
        // closed again or was not shown.
        QCOMPARE(opened, opens);
        // The test host has no network for the sign-in, so an opened dialog reports the stage it failed at.
        if (opens)
            QVERIFY2(feedbackOf(window).startsWith("Microsoft sign-in not confirmed.\n"),
                     qPrintable(feedbackOf(window)));
        else
            QCOMPARE(feedbackOf(window), QString());
        // A sign-in that was closed or refused must leave no account behind, in whichever row.
        QCOMPARE(rig.host.accounts()->count(), 0);
    }

    void closingWaitsForTheCommunityJobAndPages_data()
    {
        QTest::addColumn<bool>("byQuit");
        QTest::newRow("close") << false;
        QTest::newRow("quit shortcut") << true;
    }
    void closingWaitsForTheCommunityJobAndPages()
    {
        QFETCH(bool, byQuit);
        CommunityWindowRig rig;
        QVERIFY(rig.start());
        // The base archive's import runs until it is stopped.
        rig.host.importMaker = [](const QUrl&) -> InstanceTask* { return new WaitingImport; };
        // Shared with the settings page through its address, so changing it here changes the
        // page's next answer. It is declared before the window so that it outlives the page.
        bool settingsAccept = true;
        rig.host.settingsPages = [&settingsAccept] {
            return QList<BasePage*>{new CommunityTestPage("launcher-settings", &settingsAccept)};
        };
        MainWindow window(&rig.host);
        window.show();
        // Answers whether the window closed. By the quit shortcut it emits the shortcut's signal,
        // which returns nothing, so the answer is read from the window's visibility.
        const auto closeWindow = [&] {
            if (!byQuit)
                return window.close();
            for (QShortcut* shortcut : window.findChildren<QShortcut*>())
                if (shortcut->key() == QKeySequence(QKeySequence::Quit))
                    emit shortcut->activated();
            return !window.isVisible();
        };
        window.quillmerePack()->installOrUpdate();
        QVERIFY(window.quillmerePack()->isBusy());
        // A close is refused while the pack is busy, and the geometry stays unsaved because the
        // window is not going away.
        QVERIFY(!closeWindow());
        QVERIFY(window.isVisible());
        QVERIFY(rig.host.settings()->get("MainWindowGeometry").toString().isEmpty());
        // The import ends only by an abort, and the test calls none, so the pack becoming idle
        // shows that the refused close stopped the job.
        QTRY_VERIFY_WITH_TIMEOUT(!window.quillmerePack()->isBusy(), 10000);

        // A settings page that will not save keeps the window too.
        window.showQuillmereSettings({});
        // The pack is idle by now, so a refusal here can come only from the settings page.
        settingsAccept = false;
        QVERIFY(!closeWindow());
        QVERIFY(window.isVisible());
        settingsAccept = true;
        // An accepted Quit would end the test program's event loops; the close it goes through is the same.
        QSignalSpy closing(&window, &MainWindow::isClosing);
        // With the job ended and the page willing, the same call goes through. The signal is sent
        // once and the geometry is saved, which the two earlier refusals left undone.
        QVERIFY(window.close());
        QCOMPARE(closing.size(), 1);
        QVERIFY(!rig.host.settings()->get("MainWindowGeometry").toString().isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated .moc has to be included
// here, after the class, for the slots to be found and linked.
QUILL_TEST(MainWindowCommunityTest)
#include "MainWindowCommunityTest.moc"
