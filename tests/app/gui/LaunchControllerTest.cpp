/*
 * Runs LaunchController from start to end without a real game, dialogs or sign-in servers.
 * ControllerFixture holds the accounts, the settings, a game whose launch task is built by the
 * test, and ScriptedQuestions, which answers from preset fields and lists what was asked. A test
 * sets those fields, starts a controller and waits on the event loop, then checks the questions in
 * order, the sessions the game received and the fail reason. An empty sessions list shows that the
 * launch stopped before a launch task was requested. ThreadPoolBlocker holds back pool work where
 * the order of events matters.
 */
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "FakeMetaFixture.h"
#include "FixtureSettings.h"
#include "GameInstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "NetTestFixture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WritesSettled.h"
#include "accounts/AccountList.h"
#include "app/gui/LaunchController.h"
#include "app/gui/LaunchQuestions.h"
#include "app/gui/LifetimeTracker.h"
#include "base/BuildConfig.h"
#include "instances/InstanceList.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "minecraft/launch/AutoInstallJava.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"
#include "tools/BaseProfilerFactory.h"
#include "ui/instance/InstanceWindow.h"
#include "util/MainThreadCheck.h"

namespace {
// An upper bound for the waits below; they end as soon as their condition holds, so a passing run
// does not spend this time.
constexpr int waitMs = 5000;

// A launch step that ends as the test says: at once, with a failure, or never (and it cannot be aborted).
class ControllerTestStep final : public LaunchStep
{
public:
    // Both Hang values leave the step running once it was started; they differ in whether abort()
    // may end it.
    enum Outcome { Succeed, Fail, Hang, HangAbortable };
    ControllerTestStep(LaunchTask* parent, Outcome outcome) : LaunchStep(parent), m_outcome(outcome) {}

    // Has to agree with abort() below, or a caller that asks first would be told something the
    // step does not do.
    bool canAbort() const override { return m_outcome == HangAbortable; }
    // The hanging game crashes.
    void crash() { emitFailed("the game crashed"); }
    // For the outcomes that cannot stop it returns false and emits nothing, so the step stays in
    // the state it was in. Otherwise the aborted signal goes out before the return, and listeners
    // may already have reacted when the caller gets its true.
    bool abort() override
    {
        if (m_outcome != HangAbortable)
            return false;
        emitAborted();
        return true;
    }

protected:
    // The two hanging outcomes match neither branch, so no end signal is sent and the step runs on
    // until crash() or abort() ends it.
    void executeTask() override
    {
        if (m_outcome == Succeed)
            emitSucceeded();
        else if (m_outcome == Fail)
            emitFailed("the game crashed");
    }

private:
    Outcome m_outcome;
};

// The game instance with its launch task made by the test; it records every session it was given.
class ControllerTestGame final : public MinecraftInstance
{
public:
    using MinecraftInstance::MinecraftInstance;

    // Notes the session and the host before deciding whether to make a task, so sessions grows
    // even when null is returned. By default it does return null, and the controller then ends
    // with "Couldn't instantiate a launcher."; tests that look only at the session take that short
    // way out and need no running task.
    shared_qobject_ptr<LaunchTask> createLaunchTask(std::shared_ptr<AuthSession> session,
                                                    std::shared_ptr<MinecraftTarget>,
                                                    const LaunchHost* host) override
    {
        // Copied by value, so the test reads the session as it was at this call even if the shared
        // one changes later.
        sessions << *session;
        launchHost = host;
        if (!withLaunchTask)
            return nullptr;
        launchTask = LaunchTask::create(this);
        // Goes in ahead of the game step, so a Java failure ends the launch before the game step
        // has its turn.
        if (withJavaStep)
            launchTask->appendStep(makeShared<AutoInstallJava>(launchTask.get(), this, nullptr));
        const auto step = makeShared<ControllerTestStep>(launchTask.get(), stepOutcome);
        // Taken without ownership: the pointer may be used only while the launch task keeps the
        // step alive.
        gameStep = step.get();
        launchTask->appendStep(step);
        return launchTask;
    }

    bool withLaunchTask = false;
    bool withJavaStep = false;
    ControllerTestStep::Outcome stepOutcome = ControllerTestStep::Succeed;
    // One entry per createLaunchTask() call. Tests read it with value(0), which gives an empty
    // session when there was none, so a missing launch shows as a failed comparison and not as a
    // crash.
    QList<AuthSession> sessions;
    const LaunchHost* launchHost = nullptr;
    // This second reference keeps the task and its log readable after the controller has ended.
    shared_qobject_ptr<LaunchTask> launchTask;
    ControllerTestStep* gameStep = nullptr;
};

// A profiler kind whose install check answers as the test says and notes the thread it ran on; it makes no
// profiler, so a launch that passes the check goes on at once.
class CheckedProfilerFactory final : public BaseProfilerFactory
{
public:
    explicit CheckedProfilerFactory(bool installed) : m_installed(installed) {}
    QString name() const override { return "Checked"; }
    void registerSettings(SettingsObject*) override {}
    BaseExternalTool* createTool(BaseInstance*, QObject*) override { return nullptr; }
    // Goes through the check of a path, so a check without a path also leaves its thread behind in
    // checkedOn.
    bool check(QString* error) override { return check(configuredPath(), error); }
    bool check(const QString& path, QString* error) override
    {
        // A check of some other path gives the same answer but leaves no record, so checkedOn
        // speaks for the configured install alone.
        if (path == configuredPath())
            checkedOn = QThread::currentThread();
        // The error text is written only on failure; a caller that expects one must pass a valid
        // pointer.
        if (!m_installed)
            *error = "not installed";
        return m_installed;
    }
    QString configuredPath() const override { return "/opt/checked-profiler"; }

    // Atomic because a pool thread writes it while the test's thread polls it. Null means that the
    // configured path has not been checked yet.
    std::atomic<QThread*> checkedOn = nullptr;

private:
    bool m_installed;
};

// Answers the launch's questions as the test scripted them and writes down what was asked.
class ScriptedQuestions final : public LaunchQuestions
{
public:
    // Notes the arguments behind a fixed prefix. An instance without any gives "jvm args " with
    // its trailing space, which is why many tests expect exactly that entry at the front.
    bool acceptJvmArgs(QWidget*, const QString& jvmArgs) override
    {
        asked << "jvm args " + jvmArgs;
        return jvmArgsAccepted;
    }
    // The question is noted before the hook runs and the answer is read after it, so the hook can
    // change the world, or accountChoice itself, as if time passed with the dialog open.
    AccountChoice chooseAccount(QWidget*, const QString& message) override
    {
        asked << "choose account: " + message;
        if (whileChoosing)
            whileChoosing();
        return accountChoice;
    }
    void showProgress(QWidget*, Task* task) override
    {
        asked << "progress";
        // With a hook set, the hook alone decides what becomes of the task. It may leave the task
        // unstarted and only change the account, and the controller then goes by the state it
        // finds there.
        if (onProgress) {
            onProgress(task);
            return;
        }
        // Stands in for a modal progress dialog: it returns once the task has finished, while the
        // event loop keeps running. On a timeout the macro records the failure and leaves only
        // this function, so the controller carries on with an unfinished task.
        task->start();
        QTRY_VERIFY_WITH_TIMEOUT(task->isFinished(), waitMs);
    }
    void showProgressOf(QWidget*, Task*, const std::function<void()>& start) override
    {
        // Only starts the step and does not wait for it, unlike showProgress().
        asked << "progress of step";
        start();
    }
    bool askToReauthenticate(QWidget*, const QString& reason) override
    {
        asked << "reauthenticate: " + reason;
        return reauthenticate;
    }
    // Null, the default of newSignIn, plays the player who cancels the sign-in.
    MinecraftAccount::Ptr signInAgain(QWidget*) override
    {
        asked << "sign in";
        return newSignIn;
    }
    bool setUpProfile(QWidget*, const MinecraftAccount::Ptr& account) override
    {
        asked << "set up profile";
        // An empty name is a cancelled setup and leaves the account untouched. Otherwise id and
        // name are written straight into the account's data, so the controller sees them only if
        // it reads the account again after this call.
        if (!profileToCreate.isEmpty()) {
            account->accountData()->profile.id = "4f1c0a5e9d2b4c7a8e3f6b1d2c5a7e90";
            account->accountData()->profile.name = profileToCreate;
        }
        return !profileToCreate.isEmpty();
    }
    QString askOfflineName(QWidget*,
                           const QString& title,
                           const QString& message,
                           const QString& proposed,
                           bool* ok) override
    {
        // Title, message and proposed name are joined with " | ", so one string comparison covers
        // all three.
        asked << "offline name: " + title + " | " + message + " | " + proposed;
        *ok = !offlineName.isEmpty();
        // An empty answer always goes with ok set to false, so a confirmed but empty name cannot
        // be scripted here.
        return offlineName;
    }
    bool waitForProfiler(QWidget*, const QString& message) override
    {
        asked << "profiler: " + message;
        return true;
    }
    bool confirmKill(QWidget*) override
    {
        asked << "kill?";
        return killConfirmed;
    }
    void showError(QWidget*, const QString& title, const QString& text) override
    {
        asked << "error: " + title + " | " + text;
    }

    QStringList asked;
    bool jvmArgsAccepted = true;
    // Runs while the account question is open.
    std::function<void()> whileChoosing;
    AccountChoice accountChoice;
    std::function<void(Task*)> onProgress;
    bool reauthenticate = false;
    MinecraftAccount::Ptr newSignIn;
    QString profileToCreate;
    QString offlineName;
    bool killConfirmed = false;
};

// Makes an account that looks signed in: its game token is verified and has two days left, so the
// token gives no cause for a refresh and the given state decides how the launch treats the
// account. The token is "game-token-" plus the name, for example "game-token-Steve", which lets a
// test recognise it in a session. Without a profile the account has neither player id nor player
// name.
MinecraftAccount::Ptr microsoftAccount(const QString& name, AccountState state, bool withProfile = true)
{
    MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
    AccountData* data = account->accountData();
    data->accountState = state;
    data->validity = ValidityLevel::Verified;
    data->yggToken.token = "game-token-" + name;
    data->yggToken.validity = ValidityLevel::Verified;
    data->yggToken.issuedAt = QDateTime::currentDateTimeUtc();
    data->yggToken.expiresAt = QDateTime::currentDateTimeUtc().addDays(2);
    if (withProfile) {
        // The id is derived from the name, so two accounts made for "Steve" carry the same profile
        // id, as a renewed sign-in of the same player would.
        data->profile.id = MinecraftAccount::uuidFromUsername(name).toString(QUuid::Id128);
        data->profile.name = name;
        data->profile.validity = ValidityLevel::Verified;
    }
    return account;
}

struct ControllerFixture
{
    // The game downloads and resolves through the contexts when given, else through built-in ones.
    explicit ControllerFixture(const Net::Context* net = nullptr, Meta::Context* metadata = nullptr)
    {
        // Both contexts or neither: if only one is given it is ignored and the built-in ones stay
        // in use.
        if (net && metadata)
            games.useContexts(*net, *metadata);
        accounts.setSignInNetwork(&signInNet);
        // The offline name tests read and write this setting, so it has to be registered; the
        // check avoids registering it a second time.
        if (!games.globalSettings()->contains("LastOfflinePlayerName"))
            games.globalSettings()->registerSetting("LastOfflinePlayerName", QString());
        const QString root = games.makeInstance("game");
        // The test's own read of the instance's settings.
        const MainThreadCheck::AllowedHere fixture;
        // The folder is made as "game", and the same text later appears as the instance's id in
        // shownWindows and in the tracker look-ups.
        game = std::make_unique<ControllerTestGame>(games.globalSettings(),
                                                    fixtureSettings(FS::PathCombine(root, "instance.cfg")), root,
                                                    games.net(), games.metadata(), &games.platforms());
        InstanceFixture::takeFolderLook(*game);
    }

    // A controller for the game, configured as the application configures one.
    std::unique_ptr<LaunchController> controller(LaunchMode mode = LaunchMode::Normal,
                                                 MinecraftAccount::Ptr account = nullptr,
                                                 const QString& offlineName = QString())
    {
        // Requested windows are written down as id, slash, page and are not opened: the console
        // page of this game gives "game/console", an empty page gives "game/". No widget counts as
        // an instance window here.
        LaunchController::Services services{
            &accounts,
            games.globalSettings(),
            &questions,
            [this](BaseInstance* instance, const QString& page) { shownWindows << instance->id() + "/" + page; },
            [](QWidget*) { return false; },
            &host};
        auto made = std::make_unique<LaunchController>(std::move(services));
        // The controller gets a bare pointer and its services refer to fixture members, so it must
        // go before the fixture does. The tests ensure this by declaring the controller after f.
        made->setInstance(game.get());
        made->setLaunchMode(mode);
        made->setAccountToUse(std::move(account));
        made->setOfflineName(offlineName);
        return made;
    }
    // Starts the controller and waits for its end (or for its launch task to run on).
    static void run(LaunchController& controller)
    {
        controller.start();
        // Part of the launch runs on the thread pool, so the event loop has to turn before the end
        // can arrive. A timeout leaves only run(); the calling test still goes on to its own
        // checks, which then fail as well.
        QTRY_VERIFY_WITH_TIMEOUT(controller.isFinished(), waitMs);
    }

    GameFixture games;
    // Built-in answers: no client id of this launcher, so no refresh gets as far as a request.
    Net::Context signInNet;
    // Declared after signInNet, which it was told to use, so the list is destroyed while that
    // network context still exists.
    AccountList accounts;
    ScriptedQuestions questions;
    LaunchHost host;
    // Built on the settings, contexts and platforms of games, and so declared after it to be
    // destroyed first.
    std::unique_ptr<ControllerTestGame> game;
    QStringList shownWindows;
};
}  // namespace

class LaunchControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void noAccountFailsWithoutAnyAccountQuestion()
    {
        ControllerFixture f;
        auto controller = f.controller();
        ControllerFixture::run(*controller);
        QCOMPARE(controller->failReason(), QString("No account selected for launch"));
        // The Java arguments are put to the player before the account is looked at, so this entry
        // is there even when the launch fails for want of an account. With an empty list there is
        // nothing to choose from and no "choose account" follows.
        QCOMPARE(f.questions.asked, QStringList{"jvm args "});
        QVERIFY(f.game->sessions.isEmpty());
        QVERIFY(!controller->launchTaskStarted());
    }

    void refusedJavaArgumentsStopTheLaunch()
    {
        ControllerFixture f;
        f.game->settings()->set("OverrideJavaArgs", true);
        f.game->settings()->set("JvmArgs", "-Xmx2G");
        f.questions.jvmArgsAccepted = false;
        auto controller = f.controller(LaunchMode::Normal, MinecraftAccount::createOffline("Alex"));
        ControllerFixture::run(*controller);
        QCOMPARE(controller->failReason(), QString("Invalid Java arguments specified. Please fix this first."));
        QCOMPARE(f.questions.asked, QStringList{"jvm args -Xmx2G"});
        // The refusal has to act before the launch task is requested, although a usable account
        // was handed over.
        QVERIFY(f.game->sessions.isEmpty());
    }

    // The folder goes while the player picks an account: the launch stops in the player's words, and the
    // game is not set up or started.
    void aLaunchWhoseInstanceWentWhileAskingSaysSo()
    {
        ControllerFixture f;
        // Two accounts and no default make the controller ask, and only that question gives the
        // whileChoosing hook its moment.
        f.accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        f.accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        f.questions.accountChoice = {f.accounts.at(1), false};
        f.questions.whileChoosing = [&] { f.game->invalidate(); };
        auto controller = f.controller();
        ControllerFixture::run(*controller);
        QCOMPARE(controller->failReason(),
                 QString("The instance \"%1\" was removed or moved away from the instances folder during its launch.")
                     .arg(f.game->name()));
        QVERIFY(f.game->sessions.isEmpty());
        QVERIFY(!controller->launchTaskStarted());
        // The fail reason already names the lost folder; a general load error must not be shown on
        // top of it.
        QVERIFY(!f.questions.asked.join('|').contains("Couldn't load the instance profile"));
    }

    void accountChoice_data()
    {
        // An index into the account list, where -1 makes the scripted answer a null account, as on
        // a cancelled dialog.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("useAsDefault");
        QTest::addColumn<QString>("expectedPlayer");
        QTest::addColumn<bool>("becomesDefault");
        QTest::newRow("second account, just this once") << 1 << false << "Bea" << false;
        QTest::newRow("second account as the default") << 1 << true << "Bea" << true;
        // Use as default stays true here on purpose: a cancelled choice must not touch the default
        // account even then.
        QTest::newRow("cancelled") << -1 << true << "" << false;
    }
    void accountChoice()
    {
        QFETCH(int, chosen);
        QFETCH(bool, useAsDefault);
        QFETCH(QString, expectedPlayer);
        QFETCH(bool, becomesDefault);
        ControllerFixture f;
        f.accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        f.accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        f.questions.accountChoice = {chosen >= 0 ? f.accounts.at(chosen) : nullptr, useAsDefault};
        auto controller = f.controller();
        ControllerFixture::run(*controller);

        // Entry 0 is the Java arguments question, so the account question is entry 1.
        QCOMPARE(f.questions.asked.value(1), QString("choose account: Which account would you like to use?"));
        // No default was set up beforehand, so a non-null one can only come from the answer.
        QCOMPARE(f.accounts.defaultAccount() != nullptr, becomesDefault);
        if (expectedPlayer.isEmpty()) {
            QCOMPARE(controller->failReason(), QString("No account selected for launch"));
            QVERIFY(f.game->sessions.isEmpty());
            return;
        }
        QCOMPARE(f.game->sessions.size(), 1);
        QCOMPARE(f.game->sessions.first().player_name, expectedPlayer);
        // The expected end in this setup: the game makes no launch task by default, so the
        // controller gets as far as handing over the session and stops there.
        QCOMPARE(controller->failReason(), QString("Couldn't instantiate a launcher."));
    }

    // The order of choice is the instance's own account, then the default. A stored id that no
    // listed account has is passed over and does not stop the launch or bring up a question.
    void instanceAccountOrDefaultIsTakenWithoutAsking_data()
    {
        QTest::addColumn<QString>("instanceAccount");
        QTest::addColumn<QString>("expectedPlayer");
        QTest::newRow("the instance's account") << "Bea"
                                                << "Bea";
        QTest::newRow("an account that is gone: the default") << "Gone"
                                                              << "Alex";
        QTest::newRow("no instance account: the default") << ""
                                                          << "Alex";
    }
    void instanceAccountOrDefaultIsTakenWithoutAsking()
    {
        QFETCH(QString, instanceAccount);
        QFETCH(QString, expectedPlayer);
        ControllerFixture f;
        f.accounts.addAccount(MinecraftAccount::createOffline("Alex"));
        f.accounts.addAccount(MinecraftAccount::createOffline("Bea"));
        f.accounts.setDefaultAccount(f.accounts.at(0));
        // The instance names its account by profile id in the form without dashes, derived from
        // the player name. For "Bea" it matches the second account; for "Gone" it matches none,
        // and the default "Alex" plays.
        if (!instanceAccount.isEmpty())
            f.game->settings()->set("InstanceAccountId",
                                    MinecraftAccount::uuidFromUsername(instanceAccount).toString(QUuid::Id128));
        auto controller = f.controller();
        ControllerFixture::run(*controller);
        QCOMPARE(f.questions.asked, QStringList{"jvm args "});
        QCOMPARE(f.game->sessions.value(0).player_name, expectedPlayer);
    }

    void offlineAccountLaunchesInTheWantedModeWithoutQuestions_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("normal") << false;
        QTest::newRow("offline") << true;
    }
    void offlineAccountLaunchesInTheWantedModeWithoutQuestions()
    {
        QFETCH(bool, offline);
        const LaunchMode mode = offline ? LaunchMode::Offline : LaunchMode::Normal;
        ControllerFixture f;
        auto controller = f.controller(mode, MinecraftAccount::createOffline("Alex"));
        ControllerFixture::run(*controller);
        // An offline account brings its own player name, so not even offline mode has to ask for
        // one.
        QCOMPARE(f.questions.asked, QStringList{"jvm args "});
        QCOMPARE(controller->actualLaunchMode(), mode);
        const AuthSession session = f.game->sessions.value(0);
        QCOMPARE(session.player_name, QString("Alex"));
        QCOMPARE(session.user_type, QString("offline"));
        // The session carries the mode that was asked for, even Normal for an account that cannot
        // play online. The launch log words it differently:
        // launchTaskRunsAfterTheHeaderAndEndsTheController expects "offline" there for the same
        // case.
        QCOMPARE(session.launch_mode, mode);
    }

    // The last offline name takes precedence as the proposal and the account's own name is used
    // when none is stored: with "Zed" remembered, Steve's account proposes "Zed", and with nothing
    // remembered it proposes "Steve".
    void offlineLaunchOfMicrosoftAccountAsksForTheName_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expectedProposal");
        QTest::newRow("the account's name proposed") << ""
                                                     << "Alex"
                                                     << "Steve";
        QTest::newRow("the last offline name proposed") << "Zed"
                                                        << "Alex"
                                                        << "Zed";
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "Steve";
    }
    void offlineLaunchOfMicrosoftAccountAsksForTheName()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, answer);
        QFETCH(QString, expectedProposal);
        ControllerFixture f;
        f.games.globalSettings()->set("LastOfflinePlayerName", lastName);
        f.questions.offlineName = answer;
        auto controller = f.controller(LaunchMode::Offline, microsoftAccount("Steve", AccountState::Ready));
        // The spy has to exist before the run, as it records only signals sent after its creation.
        QSignalSpy aborted(controller.get(), &Task::aborted);
        ControllerFixture::run(*controller);

        QCOMPARE(f.questions.asked.value(1),
                 "offline name: Player name | Choose your offline mode player name | " + expectedProposal);
        if (answer.isEmpty()) {
            QCOMPARE(aborted.count(), 1);
            QVERIFY(f.game->sessions.isEmpty());
            // A cancelled question must leave the remembered name as it was; only an accepted
            // answer replaces it.
            QCOMPARE(f.games.globalSettings()->get("LastOfflinePlayerName").toString(), lastName);
            return;
        }
        const AuthSession session = f.game->sessions.value(0);
        QCOMPARE(session.player_name, answer);
        QCOMPARE(session.launch_mode, LaunchMode::Offline);
        // The account does hold a token, "game-token-Steve", but a session for offline play must
        // not pass it on to the game.
        QVERIFY(!session.access_token.contains("game-token"));
        QCOMPARE(f.games.globalSettings()->get("LastOfflinePlayerName").toString(), answer);
    }

    void offlineNameFromTheCallerIsNotAskedFor()
    {
        ControllerFixture f;
        // The scripted offlineName stays empty, so if the question did come up it would count as
        // cancelled and no session would reach the game.
        auto controller = f.controller(LaunchMode::Offline, microsoftAccount("Steve", AccountState::Ready), "Alex");
        ControllerFixture::run(*controller);
        QCOMPARE(f.questions.asked, QStringList{"jvm args "});
        QCOMPARE(f.game->sessions.value(0).player_name, QString("Alex"));
    }

    void readyMicrosoftAccountLaunchesOnlineWithoutRefresh()
    {
        ControllerFixture f;
        const MinecraftAccount::Ptr account = microsoftAccount("Steve", AccountState::Ready);
        auto controller = f.controller(LaunchMode::Normal, account);
        ControllerFixture::run(*controller);
        QCOMPARE(f.questions.asked, QStringList{"jvm args "});
        // No refresh may be under way: the account is Ready, so its token goes into the session as
        // it is.
        QVERIFY(!account->isActive());
        const AuthSession session = f.game->sessions.value(0);
        QCOMPARE(session.launch_mode, LaunchMode::Normal);
        QCOMPARE(session.access_token, QString("game-token-Steve"));
        QCOMPARE(session.user_type, QString("msa"));
    }

    // A sign-in that is under way but whose flow is already gone leaves only the state to go by.
    void workingAccountWithoutFlowIsReadWithoutWaiting()
    {
        ControllerFixture f;
        // Needed for the launch to go on: the fallback to offline play asks for a name, and an
        // empty answer would abort it.
        f.questions.offlineName = "Alex";
        const MinecraftAccount::Ptr account = microsoftAccount("Steve", AccountState::Working);
        // The precondition of this case: the state says Working, yet there is no task whose end
        // could be waited for. A controller that waited on the state alone would never get on.
        QVERIFY(!account->currentTask());
        auto controller = f.controller(LaunchMode::Normal, account);
        ControllerFixture::run(*controller);
        QVERIFY(!f.questions.asked.contains("progress"));
        QVERIFY2(f.questions.asked.value(1).startsWith("offline name: No internet connection | You are not "
                                                       "connected to the Internet, launching in offline mode.\n\n"),
                 qPrintable(f.questions.asked.join('\n')));
        QCOMPARE(f.game->sessions.value(0).player_name, QString("Alex"));
        QCOMPARE(controller->actualLaunchMode(), LaunchMode::Offline);
    }

    // The last network error picks the title of the fallback question: a host that cannot be found
    // reads "No internet connection", an error from the server itself reads "Auth servers
    // offline".
    void refreshEndingOfflineFallsBackToOfflinePlay_data()
    {
        QTest::addColumn<int>("networkError");
        QTest::addColumn<QString>("title");
        QTest::newRow("no network") << int(QNetworkReply::HostNotFoundError) << "No internet connection";
        QTest::newRow("server error") << int(QNetworkReply::InternalServerError) << "Auth servers offline";
    }
    void refreshEndingOfflineFallsBackToOfflinePlay()
    {
        QFETCH(int, networkError);
        QFETCH(QString, title);
        ControllerFixture f;
        f.questions.offlineName = "Alex";
        const MinecraftAccount::Ptr account = microsoftAccount("Steve", AccountState::Offline);
        // The sign-in services cannot be reached: the refresh ends where it started.
        f.questions.onProgress = [&](Task*) {
            // The hook changes the account and returns without starting the task, so the
            // controller finds the same account state as after a refresh that failed for lack of a
            // connection.
            account->accountData()->lastNetworkError = networkError;
            account->accountData()->accountState = AccountState::Offline;
        };
        auto controller = f.controller(LaunchMode::Normal, account);
        ControllerFixture::run(*controller);
        // The refresh is tried first, and the offline name is asked for only after it, hence
        // entries 1 and 2.
        QCOMPARE(f.questions.asked.value(1), QString("progress"));
        QVERIFY2(f.questions.asked.value(2).startsWith("offline name: " + title + " | "),
                 qPrintable(f.questions.asked.join('\n')));
        QCOMPARE(controller->actualLaunchMode(), LaunchMode::Offline);
        QCOMPARE(f.game->sessions.value(0).player_name, QString("Alex"));
    }

    // Covers the three ways out of the question: declined, accepted but then cancelled in the
    // sign-in, and signed in. The first two end alike, with the launch aborted and the old account
    // kept.
    void failedRefreshAsksToSignInAgain_data()
    {
        QTest::addColumn<bool>("reauthenticate");
        QTest::addColumn<bool>("signInSucceeds");
        QTest::newRow("declined") << false << false;
        QTest::newRow("sign-in cancelled") << true << false;
        QTest::newRow("signed in again") << true << true;
    }
    void failedRefreshAsksToSignInAgain()
    {
        QFETCH(bool, reauthenticate);
        QFETCH(bool, signInSucceeds);
        ControllerFixture f;
        // An unchecked account is refreshed; without a client id of this launcher the refresh cannot go on.
        const MinecraftAccount::Ptr old = microsoftAccount("Steve", AccountState::Unchecked);
        // No account is handed to the controller, so it takes this default one. The account must
        // also be in the list for the new sign-in to replace it there.
        f.accounts.addAccount(old);
        f.accounts.setDefaultAccount(old);
        f.questions.reauthenticate = reauthenticate;
        if (signInSucceeds)
            f.questions.newSignIn = microsoftAccount("Steve", AccountState::Ready);
        auto controller = f.controller();
        QSignalSpy aborted(controller.get(), &Task::aborted);
        ControllerFixture::run(*controller);

        // No progress hook is set here, so the scripted progress starts the real refresh task and
        // waits until it has failed.
        QCOMPARE(f.questions.asked.value(1), QString("progress"));
        QCOMPARE(f.questions.asked.value(2),
                 QString("reauthenticate: The launcher's client identification has changed"));
        if (!signInSucceeds) {
            // Giving up is an abort by the player and not a failed launch, so the aborted signal
            // is what counts, exactly once.
            QCOMPARE(aborted.count(), 1);
            QVERIFY(f.game->sessions.isEmpty());
            QCOMPARE(f.accounts.defaultAccount(), old);
            return;
        }
        // The new sign-in replaces the old account, also as the default, and the launch goes on with it.
        QCOMPARE(f.accounts.count(), 1);
        // Had the new account only been added, the count would be 2 and the default could still be
        // the old one.
        QCOMPARE(f.accounts.defaultAccount(), f.questions.newSignIn);
        QCOMPARE(f.game->sessions.value(0).access_token, QString("game-token-Steve"));
        QCOMPARE(f.game->sessions.value(0).launch_mode, LaunchMode::Normal);
    }

    void signingInAgainReplacesTheVeryAccount_data()
    {
        QTest::addColumn<bool>("withProfiles");
        // Without profiles the listed accounts have equal, empty profile ids, so an id cannot tell
        // them apart and the replacement has to go by the account object.
        QTest::newRow("profile-less accounts") << false;
        QTest::newRow("accounts with profiles") << true;
    }
    void signingInAgainReplacesTheVeryAccount()
    {
        QFETCH(bool, withProfiles);
        ControllerFixture f;
        // Listed first, so a look-up by profile id would find it before the account that signs in again.
        const MinecraftAccount::Ptr bystander = microsoftAccount("Alex", AccountState::Ready, withProfiles);
        const MinecraftAccount::Ptr old = microsoftAccount("Steve", AccountState::Unchecked, withProfiles);
        f.accounts.addAccount(bystander);
        f.accounts.addAccount(old);
        f.accounts.setDefaultAccount(old);
        f.questions.reauthenticate = true;
        f.questions.newSignIn = microsoftAccount("Steve", AccountState::Ready);
        auto controller = f.controller();
        ControllerFixture::run(*controller);

        QCOMPARE(f.questions.asked.value(2),
                 QString("reauthenticate: The launcher's client identification has changed"));
        QCOMPARE(f.accounts.count(), 2);
        // The other account keeps its place at index 0, and the new one takes over index 1 from
        // the account it replaces instead of being appended.
        QCOMPARE(f.accounts.at(0), bystander);
        QCOMPARE(f.accounts.at(1), f.questions.newSignIn);
        QCOMPARE(f.accounts.defaultAccount(), f.questions.newSignIn);
        QCOMPARE(f.game->sessions.value(0).access_token, QString("game-token-Steve"));
    }

    void abortedAccountWaitStopsTheLaunch()
    {
        ControllerFixture f;
        const MinecraftAccount::Ptr account = microsoftAccount("Steve", AccountState::Unchecked);
        // The player presses Abort as soon as the sign-in starts.
        f.questions.onProgress = [](Task* task) {
            // Connected before start(), or a started signal sent from within that call would be
            // missed.
            QObject::connect(task, &Task::started, task, [task] { task->abort(); });
            task->start();
        };
        auto controller = f.controller(LaunchMode::Normal, account);
        QSignalSpy aborted(controller.get(), &Task::aborted);
        ControllerFixture::run(*controller);
        QCOMPARE(aborted.count(), 1);
        // After the abort neither "reauthenticate" nor an offline name may be asked for: the
        // player has already said to stop.
        QCOMPARE(f.questions.asked, (QStringList{"jvm args ", "progress"}));
        QVERIFY(f.game->sessions.isEmpty());
    }

    void profileSetupFillsTheSessionAgain_data()
    {
        QTest::addColumn<QString>("createdProfile");
        QTest::newRow("profile created") << "Newcomer";
        QTest::newRow("setup cancelled") << "";
    }
    void profileSetupFillsTheSessionAgain()
    {
        QFETCH(QString, createdProfile);
        ControllerFixture f;
        f.questions.profileToCreate = createdProfile;
        // The account is Ready but has no profile, which sends the launch to the profile setup
        // before any session can name a player.
        auto controller = f.controller(LaunchMode::Normal, microsoftAccount("Steve", AccountState::Ready, false));
        QSignalSpy aborted(controller.get(), &Task::aborted);
        ControllerFixture::run(*controller);
        QCOMPARE(f.questions.asked.value(1), QString("set up profile"));
        if (createdProfile.isEmpty()) {
            QCOMPARE(aborted.count(), 1);
            QVERIFY(f.game->sessions.isEmpty());
            return;
        }
        const AuthSession session = f.game->sessions.value(0);
        QCOMPARE(session.player_name, createdProfile);
        // The id that the scripted setup wrote into the account. A session filled before the setup
        // and not filled again would lack it, as it would lack the name.
        QCOMPARE(session.uuid, QString("4f1c0a5e9d2b4c7a8e3f6b1d2c5a7e90"));
        QVERIFY(session.session.endsWith(":4f1c0a5e9d2b4c7a8e3f6b1d2c5a7e90"));
    }

    void launchTaskRunsAfterTheHeaderAndEndsTheController_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("windows");
        // An offline account never plays online, whatever mode the launch was asked in.
        QTest::newRow("offline account asked online, game ends well")
            << int(ControllerTestStep::Succeed) << false << "offline"
            << "" << QStringList{};
        // A game that fails after its launch task ran makes the controller ask for the console
        // page, recorded as "game/console"; a game that ends well opens nothing.
        QTest::newRow("offline, game crashes: the console opens") << int(ControllerTestStep::Fail) << true << "offline"
                                                                  << "the game crashed" << QStringList{"game/console"};
    }
    void launchTaskRunsAfterTheHeaderAndEndsTheController()
    {
        QFETCH(int, outcome);
        QFETCH(bool, offline);
        QFETCH(QString, modeText);
        const LaunchMode mode = offline ? LaunchMode::Offline : LaunchMode::Normal;
        QFETCH(QString, failure);
        QFETCH(QStringList, windows);
        ControllerFixture f;
        f.game->withLaunchTask = true;
        f.game->stepOutcome = ControllerTestStep::Outcome(outcome);
        auto controller = f.controller(mode, MinecraftAccount::createOffline("Alex"));
        ControllerFixture::run(*controller);
        QVERIFY(controller->launchTaskStarted());
        QCOMPARE(f.game->launchHost, &f.host);
        // The failure column serves twice: an empty text means success, and otherwise it must
        // equal the fail reason word for word.
        QCOMPARE(controller->wasSuccessful(), failure.isEmpty());
        QCOMPARE(controller->failReason(), failure);
        QCOMPARE(f.shownWindows, windows);
        // Empty lines are dropped, so the header takes entries 0 and 1 however it is spaced.
        const QStringList log = f.game->launchTask->getLogModel()->toPlainText().split('\n', Qt::SkipEmptyParts);
        QVERIFY2(log.value(0).startsWith(BuildConfig.displayName + " version: "), qPrintable(log.join('\n')));
        QCOMPARE(log.value(1), QString("Launched instance in %1 mode").arg(modeText));
    }

    // Default settings download Java; a metadata server without a Java runtime list (404) stops the launch,
    // and the player reads why in the console, in the error colour, and in the launch's fail reason, which
    // the failure box shows because the game never ran.
    void javaRuntimeListThatCannotLoadIsExplained()
    {
        FakeMetaFixture meta;
        QVERIFY(meta.startServer());
        meta.meta()->publish();
        meta.restart();
        TestNetContext net;
        // The game shares the network manager and the cache of the metadata environment, so its
        // requests go to the local server. Both meta and net are declared before the fixture,
        // which therefore never outlives them.
        net.manager = meta.env()->network();
        net.cache = meta.env()->cache();

        ControllerFixture f(&net, meta.env()->context());
        SettingsObject* global = f.games.globalSettings();
        // A setting must be registered before it can be set, and registering one twice is avoided
        // by asking first. The set() after it matters when the setting already existed with
        // another value.
        for (const QString& key : {QString("AutomaticJavaSwitch"), QString("AutomaticJavaDownload")}) {
            if (!global->contains(key))
                global->registerSetting(key, true);
            global->set(key, true);
        }
        if (!global->contains("JavaDir"))
            global->registerSetting("JavaDir", QString("java"));
        // Keeps the Java folder inside the fixture's own data, away from any runtime installed on
        // the machine.
        global->set("JavaDir", f.games.dataPath() + "/java");
        // Gives the instance a version that accepts Java 17 only; this is where the "This instance
        // needs Java 17." in the expected reason gets its number.
        auto file = std::make_shared<VersionFile>();
        file->uid = "net.minecraft";
        file->version = "1.20.4";
        file->compatibleJavaMajors = {17};
        file->compatibleJavaName = "java-runtime-gamma";
        GameFixture::useVersionFile(*f.game, file);
        f.game->withLaunchTask = true;
        f.game->withJavaStep = true;

        auto controller = f.controller(LaunchMode::Offline, MinecraftAccount::createOffline("Alex"));
        ControllerFixture::run(*controller);
        // Three separate checks, as the failure box depends on them: the launch failed, the player
        // did not abort it, and the game never started.
        QVERIFY(!controller->wasSuccessful());
        QVERIFY(!controller->wasAborted());
        QVERIFY(!controller->gameStarted());
        const QString reason = controller->failReason();
        QVERIFY2(reason.startsWith("The list of Java runtimes to download could not be loaded: "), qPrintable(reason));
        QVERIFY2(reason.contains("This instance needs Java 17."), qPrintable(reason));
        QVERIFY2(reason.contains("Settings > Java"), qPrintable(reason));
        QVERIFY2(reason.contains("\"Auto-download Mojang Java\""), qPrintable(reason));

        // Collects the rows marked as errors. Comparing the whole list shows that the reason is
        // logged once and that no other error stands beside it; only blanks at the ends of the
        // reason may differ.
        LogModel* log = f.game->launchTask->getLogModel().get();
        QStringList errors;
        for (int row = 0; row < log->rowCount(); ++row) {
            const QModelIndex index = log->index(row, 0);
            if (index.data(LogModel::LevelRole).toInt() == int(MessageLevel::Error))
                errors << index.data().toString();
        }
        QCOMPARE(errors, QStringList{reason.trimmed()});
    }

    void showConsoleOpensTheInstanceWindow()
    {
        ControllerFixture f;
        f.game->settings()->set("OverrideConsole", true);
        f.game->settings()->set("ShowConsole", true);
        f.game->withLaunchTask = true;
        auto controller = f.controller(LaunchMode::Normal, MinecraftAccount::createOffline("Alex"));
        ControllerFixture::run(*controller);
        // An empty page is requested, so the window opens on no particular page, unlike the
        // console page asked for after a crash.
        QCOMPARE(f.shownWindows, QStringList{"game/"});
    }

    void abortAsksOnlyWhenTheRunningStepCanStop_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("asked");
        // Confirm is true although no question is expected: if the controller did ask, the
        // scripted yes would show up in the asked list.
        QTest::newRow("step cannot abort") << int(ControllerTestStep::Hang) << true << false << QStringList{};
        QTest::newRow("kill declined") << int(ControllerTestStep::HangAbortable) << false << false
                                       << QStringList{"kill?"};
        QTest::newRow("kill confirmed") << int(ControllerTestStep::HangAbortable) << true << true
                                        << QStringList{"kill?"};
    }
    void abortAsksOnlyWhenTheRunningStepCanStop()
    {
        QFETCH(int, outcome);
        QFETCH(bool, confirm);
        QFETCH(bool, answer);
        QFETCH(QStringList, asked);
        ControllerFixture f;
        f.game->withLaunchTask = true;
        f.game->stepOutcome = ControllerTestStep::Outcome(outcome);
        f.questions.killConfirmed = confirm;
        auto controller = f.controller(LaunchMode::Normal, MinecraftAccount::createOffline("Alex"));
        controller->start();
        // The instance's files are read on the pool before the launch task runs.
        QTRY_VERIFY_WITH_TIMEOUT(controller->launchTaskStarted(), waitMs);
        QVERIFY(controller->isRunning());
        // Drops the question about the Java arguments from the start, so that only what abort()
        // asks is left to compare.
        f.questions.asked.clear();
        // The return value tells whether the abort was taken up. It is false both for a step that
        // cannot stop and for a declined question, and the launch must then still be running.
        QCOMPARE(controller->abort(), answer);
        QCOMPARE(f.questions.asked, asked);
        if (answer) {
            QTRY_VERIFY_WITH_TIMEOUT(controller->isFinished(), waitMs);
            QVERIFY(!controller->wasSuccessful());
        } else {
            QVERIFY(controller->isRunning());
        }
    }

    // The folder of a running game goes and the list lets its row go; then the game crashes. The console that
    // "show console on error" asks for is not built over the instance that went, and the instance is deleted
    // once the launch has let go of it.
    void aGameWhoseFolderWentOpensNoConsoleWhenItCrashes()
    {
        ControllerFixture f;
        for (const char* key : {"ConsoleWindowState", "ConsoleWindowGeometry"})
            f.games.globalSettings()->registerSetting(key, QString());
        GameFixture& games = f.games;
        // This list loads the fixture's folder a second time through its own factory, so the game
        // under test here is the list's object and not f.game. Its step hangs, which keeps the
        // launch running until the test crashes it.
        InstanceList list(games.globalSettings(), games.instancesPath(),
                          [&games](SettingsObject* global, std::unique_ptr<SettingsObject> settings,
                                   const QString& root) -> std::unique_ptr<BaseInstance> {
                              auto game = std::make_unique<ControllerTestGame>(
                                  global, std::move(settings), root, games.net(), games.metadata(), &games.platforms());
                              game->withLaunchTask = true;
                              game->stepOutcome = ControllerTestStep::Hang;
                              return game;
                          });
        loadInstancesHere(list);
        QCOMPARE(list.count(), 1);
        // The cast holds because the factory above makes no other type. QPointer turns null when
        // the object is deleted, which is how the test notices that moment without owning the
        // game.
        const QPointer<ControllerTestGame> game = static_cast<ControllerTestGame*>(list.at(0));
        // A precondition: with this setting off no window would be built anyway, and the counts
        // below would prove nothing.
        QVERIFY(game->settings()->get("ShowConsoleOnError").toBool());

        Net::Context windowNet;
        int windowsBuilt = 0;
        // The services refer to the tracker that is only constructed below, so they go through
        // this pointer. It must be set before the first launch, as it would be null in the
        // callback otherwise.
        LifetimeTracker* trackerOfControllers = nullptr;
        LifetimeTracker tracker(
            [&] {
                LaunchController::Services services{
                    &f.accounts,
                    games.globalSettings(),
                    &f.questions,
                    [&](BaseInstance* instance, const QString& page) {
                        trackerOfControllers->showInstanceWindow(instance, page);
                    },
                    [](QWidget* widget) { return qobject_cast<InstanceWindow*>(widget) != nullptr; },
                    &f.host};
                return std::make_unique<LaunchController>(std::move(services));
            },
            [&](BaseInstance* instance) {
                // Counted before the window is made, so any attempt to open one shows in
                // windowsBuilt.
                ++windowsBuilt;
                return new InstanceWindow(instance, &windowNet);
            },
            [](int) {});
        trackerOfControllers = &tracker;
        QVERIFY(tracker.launch(game, LaunchMode::Normal, nullptr, MinecraftAccount::createOffline("Alex"), "Alex"));
        // gameStep stays null until the launch task has been made, so it has to be tested before
        // it is used.
        QTRY_VERIFY_WITH_TIMEOUT(game->gameStep && game->gameStep->isRunning(), waitMs);
        QVERIFY(game->isRunning());

        // The settings the launch saved land first, or they would bring the folder back as it goes.
        QVERIFY(DurableWrites::waitForAll(waitMs));
        QVERIFY(QDir(game->instanceRoot()).removeRecursively());
        // The second load finds no folder and drops the row. The running launch still uses the
        // instance, which therefore becomes Gone but must not be deleted yet.
        loadInstancesHere(list);
        QCOMPARE(list.count(), 0);
        QCOMPARE(game->currentStatus(), BaseInstance::Gone);
        // Carries out any pending deleteLater() right away. If the list had scheduled the game for
        // deletion too early, the pointer would be null in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(game);

        game->gameStep->crash();
        // Checked right after the crash and once more at the end, since a window could also be
        // opened by an event that is delivered later.
        QCOMPARE(windowsBuilt, 0);
        QVERIFY(!tracker.windowOf("game"));
        // With the launch over, nothing holds the instance any longer; its deletion needs the
        // event loop to turn, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(game.isNull(), waitMs);
        QCOMPARE(tracker.runningInstances(), 0);
        QVERIFY(!tracker.controllerOf("game"));
        QCOMPARE(windowsBuilt, 0);
    }

    // The settings file is read again on the pool at each launch; an edit made while it is read is not lost.
    void anEditMadeWhileTheSettingsAreReadIsKept()
    {
        ControllerFixture f;
        QVERIFY(writesSettled());
        auto controller = f.controller(LaunchMode::Offline, MinecraftAccount::createOffline("Alex"));
        {
            // Occupies the pool so that the read queued by start() cannot begin. The rename
            // therefore falls between the request and the read, and releasing the blocker lets the
            // read meet a value that was changed in the meantime.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            controller->start();
            f.game->setName("Edited");
            blocker.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(controller->isFinished(), waitMs);
        QCOMPARE(f.game->sessions.size(), 1);
        // The file may still hold the old name when it is read; the edit in memory has to win over
        // it.
        QCOMPARE(f.game->name(), "Edited");
    }

    // The game folder's name is looked up again before each launch, so a folder renamed meanwhile is the
    // one the launch uses.
    void aRenamedGameFolderIsSeenAtTheNextLaunch()
    {
        ControllerFixture f;
        const QString root = f.game->instanceRoot();
        {
            // Allows file access on this thread for the block only, so the gameRoot() calls and
            // the launch further down run without this exemption.
            const MainThreadCheck::AllowedHere fixture;
            QVERIFY(QDir(root).mkpath("minecraft"));
        }
        // This first look also fixes the name that the next gameRoot() call must repeat after the
        // rename.
        QCOMPARE(QFileInfo(f.game->gameRoot()).fileName(), "minecraft");
        {
            const MainThreadCheck::AllowedHere fixture;
            QVERIFY(QDir(root).rename("minecraft", ".minecraft"));
        }
        // Looked up once: the name stays until the next look.
        QCOMPARE(QFileInfo(f.game->gameRoot()).fileName(), "minecraft");
        auto controller = f.controller(LaunchMode::Offline, MinecraftAccount::createOffline("Alex"));
        ControllerFixture::run(*controller);
        QCOMPARE(f.game->sessions.size(), 1);
        QCOMPARE(QFileInfo(f.game->gameRoot()).fileName(), ".minecraft");
    }

    // An abort while the files are read ends the launch once the read is back, before any launch task.
    void abortWhileTheSettingsAreReadEndsTheLaunch()
    {
        ControllerFixture f;
        // A launch task would be made if the launch got that far, so its absence below is due to
        // the abort.
        f.game->withLaunchTask = true;
        auto controller = f.controller(LaunchMode::Offline, MinecraftAccount::createOffline("Alex"));
        QSignalSpy aborted(controller.get(), &Task::aborted);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            controller->start();
            QVERIFY(controller->isRunning());
            // Accepted at once although the read is still held back; the controller finishes only
            // after the release, which is why the signal is counted after the wait.
            QVERIFY(controller->abort());
            blocker.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(controller->isFinished(), waitMs);
        QCOMPARE(aborted.count(), 1);
        QVERIFY(f.game->sessions.isEmpty());
        QVERIFY(!controller->launchTaskStarted());
    }

    void abortBeforeTheLaunchTaskIsAllowed()
    {
        ControllerFixture f;
        auto controller = f.controller();
        // The controller was not even started. There is no game to kill, so the abort is granted
        // without the confirmation.
        QVERIFY(controller->abort());
        QVERIFY(f.questions.asked.isEmpty());
    }

    // The profiler's install is checked on the pool while the game waits; its answer stops the launch or lets
    // it go on, and an answer that comes after the launch ended is dropped.
    void theProfilerInstallIsCheckedOnThePool_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("endsFirst");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("installed") << true << false << QStringList();
        QTest::newRow("not installed") << false << false
                                       << QStringList{
                                              "error: Error! | Profiler check for Checked failed: not installed"};
        // The install is missing in this row as well: a late answer that was not dropped would
        // show its error, so the empty list proves that it was.
        QTest::newRow("launch ended before the answer") << false << true << QStringList();
    }
    void theProfilerInstallIsCheckedOnThePool()
    {
        QFETCH(bool, installed);
        QFETCH(bool, endsFirst);
        QFETCH(QStringList, errors);
        ControllerFixture f;
        f.game->withLaunchTask = true;
        f.game->stepOutcome = ControllerTestStep::HangAbortable;
        auto profiler = std::make_shared<CheckedProfilerFactory>(installed);
        auto controller = f.controller(LaunchMode::Offline, MinecraftAccount::createOffline("Alex"));
        controller->setProfiler(profiler);
        controller->start();
        // Waits for the step too, since it is the one that keeps the launch open and that may be
        // crashed below.
        QTRY_VERIFY_WITH_TIMEOUT(controller->launchTaskStarted() && f.game->gameStep, waitMs);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // Sent by hand because the hanging step never reports the game as ready; it is this
            // signal that sets off the profiler check.
            emit f.game->launchTask->readyForLaunch();
            // The pool is blocked, so a thread noted at this point would mean that the check ran
            // directly on the test's own thread.
            QCOMPARE(profiler->checkedOn.load(), nullptr);
            // The launch ends while the check is still waiting for the pool, so its answer comes
            // back to a controller that has finished.
            if (endsFirst)
                f.game->gameStep->crash();
        }
        QTRY_VERIFY_WITH_TIMEOUT(profiler->checkedOn.load() != nullptr, waitMs);
        QVERIFY(profiler->checkedOn.load() != QThread::currentThread());
        // checkedOn is set at the start of the check, so the pool must run empty before the answer
        // is sure to be on its way. The posted events then deliver it to this thread; without both
        // steps the error list could be compared too early.
        QVERIFY(Platform::workPool()->waitForDone(waitMs));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.questions.asked.filter("error: "), errors);
        // Only the installed row goes on: in the other two the launch was ended by the failed
        // check or by the crash.
        QCOMPARE(controller->isFinished(), !installed);
        // The hanging game would otherwise still be running when the fixture goes. Its step can be
        // aborted, but the controller asks first, so the kill has to be confirmed.
        if (controller->isRunning()) {
            f.questions.killConfirmed = true;
            QVERIFY(controller->abort());
            QTRY_VERIFY_WITH_TIMEOUT(controller->isFinished(), waitMs);
        }
    }
};

QUILL_TEST(LaunchControllerTest)
#include "LaunchControllerTest.moc"
