/*
 * Walks a launch through stages that hand over to one another: login settles the account, mode and
 * session, launchInstance rereads the instance's files on the pool, and startLaunchTask builds the
 * task and connects its signals. From then on the task drives the controller, which answers with
 * proceed() when the task is ready or wants progress shown. Questions and pool reads let other
 * events run in between, so later stages look again at whether the launch still runs and the
 * instance still exists. The account must be settled before the session is filled, and the session
 * before the task is created from it.
 */
#include "LaunchController.h"

#include <QDebug>
#include <QUrl>

#include "accounts/AccountList.h"
#include "accounts/AuthSession.h"
#include "app/gui/LaunchQuestions.h"
#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"
#include "launch/steps/PrintServers.h"
#include "launch/steps/TextPrint.h"
#include "net/NetContext.h"
#include "net/NetErrors.h"
#include "settings/SettingsObject.h"
#include "tasks/GuardedPoolRun.h"
#include "tools/BaseProfiler.h"
#include "tools/BaseProfilerFactory.h"

LaunchController::LaunchController(Services services) : m_services(std::move(services)) {}

LaunchController::~LaunchController() = default;

void LaunchController::executeTask()
{
    if (!m_instance) {
        emitFailed(tr("No instance specified!"));
        return;
    }
    // Asked before login, so that arguments the launch cannot use end it before any account
    // question or sign-in.
    if (!m_services.questions->acceptJvmArgs(m_parentWidget, m_instance->settings()->get("JvmArgs").toString())) {
        emitFailed(tr("Invalid Java arguments specified. Please fix this first."));
        return;
    }
    login();
}

// The first source that yields an account wins: one set beforehand, the instance's own, the list's
// default, then the player's choice. m_account may still be null afterwards, and login checks for
// that.
void LaunchController::decideAccount()
{
    if (m_account)
        return;
    AccountList* accounts = m_services.accounts;
    const QString instanceAccountId = m_instance->settings()->get("InstanceAccountId").toString();
    // -1 stands for no match. An instance id that is set but no longer in the list therefore falls
    // back to the default account without a question.
    const int index = instanceAccountId.isEmpty() ? -1 : accounts->findAccountByProfileId(instanceAccountId);
    m_account = index >= 0 ? accounts->at(index) : accounts->defaultAccount();
    // With an empty list there is nothing to choose from, so no dialog opens and login fails the
    // launch.
    if (m_account || accounts->count() == 0)
        return;

    const LaunchQuestions::AccountChoice choice =
        m_services.questions->chooseAccount(m_parentWidget, tr("Which account would you like to use?"));
    m_account = choice.account;
    if (m_account && choice.useAsDefault)
        accounts->setDefaultAccount(m_account);
}

// Needs a non-null m_account. Continue leaves the mode to play in m_actualMode; Undecided means
// the account was replaced and login must ask again for the new one.
LaunchController::LaunchDecision LaunchController::decideLaunchMode()
{
    // An offline account has no sign-in state to wait for. The asked mode is kept as it is, so
    // m_actualMode can be Normal here, and later code has to look at the account's kind as well.
    if (m_account->kind() == AccountKind::Offline) {
        m_actualMode = m_mode;
        return LaunchDecision::Continue;
    }

    AccountState state = m_account->accountState();
    bool refresh = false;
    bool wait = false;
    // Only a Normal launch refreshes an account that is offline or due for it. With the mode set
    // to Offline and the state Offline, nothing is awaited and the switch below goes straight to
    // offline play.
    if (m_mode == LaunchMode::Normal && (state == AccountState::Offline || m_account->shouldRefresh())) {
        refresh = wait = true;
    } else if (state == AccountState::Unchecked || state == AccountState::Errored) {
        refresh = wait = true;
    } else if (state == AccountState::Working) {
        // A sign-in is already under way: wait for that one instead of starting a second.
        wait = true;
    }
    if (wait) {
        // A flow that ended at once, or none at all, leaves only the state to read.
        AuthFlow::Ptr flow = refresh ? m_account->refresh() : m_account->currentTask();
        if (flow && !flow->isFinished()) {
            bool abortedByUser = false;
            const QMetaObject::Connection watch =
                connect(flow.get(), &Task::aborted, this, [&abortedByUser] { abortedByUser = true; });
            m_services.questions->showProgress(m_parentWidget, flow.get());
            // The handler writes to a local variable by reference, so it must be gone before this
            // block ends; the flow may outlive it.
            disconnect(watch);
            if (abortedByUser)
                return LaunchDecision::Abort;
        }
        // The wait may have changed the state, and the switch must judge the new one. Example:
        // Offline before a Normal launch, refreshed and now Ready, plays in Normal mode; still
        // Offline, it plays offline.
        state = m_account->accountState();
    }

    // Ready keeps the asked mode. States that need the player's help set a reason and leave the
    // switch for the question below it, while those that merely lack a confirmed sign-in fall back
    // to offline play.
    QString reason;
    switch (state) {
        case AccountState::Ready:
            m_actualMode = m_mode;
            return LaunchDecision::Continue;
        case AccountState::Disabled:
            reason = tr("The launcher's client identification has changed");
            break;
        case AccountState::Errored:
            reason = tr("An error occurred while refreshing '%1'").arg(m_account->profileName());
            break;
        case AccountState::Expired:
            reason = tr("'%1' has expired and needs to be reauthenticated").arg(m_account->profileName());
            break;
        case AccountState::Gone:
            reason = tr("'%1' no longer exists on the servers").arg(m_account->profileName());
            break;
        case AccountState::Unchecked:
        case AccountState::Offline:
        case AccountState::Working:
            m_actualMode = LaunchMode::Offline;
            return LaunchDecision::Continue;
    }
    return reauthenticateAccount(m_account, reason) ? LaunchDecision::Undecided : LaunchDecision::Abort;
}

// True means the old account was replaced in the list. False covers a refusal, an account that is
// not a Microsoft one and a sign-in that gave no account; the caller turns it into an abort.
bool LaunchController::reauthenticateAccount(const shared_qobject_ptr<MinecraftAccount>& account, const QString& reason)
{
    if (!m_services.questions->askToReauthenticate(m_parentWidget, reason))
        return false;
    AccountList* accounts = m_services.accounts;
    // Read before the removal, after which the list can no longer tell whether the old account was
    // its default.
    const bool wasDefault = accounts->defaultAccount() == account;
    if (account->kind() != AccountKind::Microsoft)
        return false;
    const MinecraftAccount::Ptr replacement = m_services.questions->signInAgain(m_parentWidget);
    if (!replacement)
        return false;

    // Held here: removing the old account from the list may drop the caller's last other reference.
    const MinecraftAccount::Ptr old = account;
    // The very account: every account without a game profile has the same empty profile id.
    accounts->removeAccount(old);
    accounts->addAccount(replacement);
    if (wasDefault)
        accounts->setDefaultAccount(replacement);
    if (old == m_account) {
        // Cleared first because decideAccount returns at once while an account is set. The new
        // choice follows the usual order, so it need not fall on the replacement, and it may end
        // with none.
        m_account = nullptr;
        decideAccount();
    }
    return true;
}

// Returns the accepted name and remembers it for the next launch. *ok stays false when the player
// cancels, and then nothing is stored.
QString LaunchController::askOfflineName(const QString& playerName, bool* ok)
{
    *ok = false;
    QString title = tr("Player name");
    QString message;
    // The player asked for a normal launch and gets an offline one, so the text first says why.
    // When offline mode was asked for, only the name question remains.
    if (m_mode == LaunchMode::Normal) {
        if (Net::isServerError(QNetworkReply::NetworkError(m_account->accountData()->lastNetworkError))) {
            title = tr("Auth servers offline");
            message =
                tr("The Minecraft authentication servers are currently unavailable, launching in offline mode.\n\n");
        } else {
            title = tr("No internet connection");
            message = tr("You are not connected to the Internet, launching in offline mode.\n\n");
        }
    }
    message += tr("Choose your offline mode player name");

    SettingsObject* settings = m_services.globalSettings;
    QString proposed = settings ? settings->get("LastOfflinePlayerName").toString() : QString();
    // The name used last time is proposed first; playerName serves only when none is stored or
    // there are no settings.
    if (proposed.isEmpty())
        proposed = playerName;
    bool accepted = false;
    const QString name = m_services.questions->askOfflineName(m_parentWidget, title, message, proposed, &accepted);
    if (!accepted)
        return {};
    if (settings)
        settings->set("LastOfflinePlayerName", name);
    *ok = true;
    return name;
}

void LaunchController::login()
{
    decideAccount();
    if (!m_account) {
        emitFailed(tr("No account selected for launch"));
        return;
    }

    LaunchDecision decision = LaunchDecision::Undecided;
    // Each successful re-authentication leads to another round, since the account now chosen may
    // itself need a refresh or a new sign-in.
    while (decision == LaunchDecision::Undecided) {
        decision = decideLaunchMode();
        // Re-authentication may end with no account at all when the player cancels the choice.
        if (decision == LaunchDecision::Undecided && !m_account) {
            emitFailed(tr("No account selected for launch"));
            return;
        }
    }
    if (decision == LaunchDecision::Abort) {
        emitAborted();
        return;
    }

    m_session = std::make_shared<AuthSession>();
    m_session->launch_mode = m_actualMode;
    m_account->fillSession(m_session);

    // Must come before the mode checks: an offline account goes on with the session as filled,
    // without a profile setup or a name question.
    if (m_account->kind() == AccountKind::Offline) {
        launchInstance();
        return;
    }
    if (m_actualMode == LaunchMode::Normal) {
        // Online play needs a game profile, and an account can be signed in without having one
        // yet.
        if (m_account->profileId().isEmpty()) {
            if (!m_services.questions->setUpProfile(m_parentWidget, m_account)) {
                emitAborted();
                return;
            }
            // The session still carries the identity from before the profile existed.
            m_account->fillSession(m_session);
        }
        launchInstance();
        return;
    }

    // A name set beforehand through setOfflineName skips the question.
    QString name = m_offlineName;
    if (name.isEmpty()) {
        bool ok = false;
        name = askOfflineName(m_session->player_name, &ok);
        if (!ok) {
            emitAborted();
            return;
        }
    }
    m_session->MakeOffline(name);
    launchInstance();
}

bool LaunchController::instanceStillThere()
{
    if (!m_instance) {
        emitFailed(tr("The instance was deleted during its launch."));
        return false;
    }
    // Its folder went while the questions before the launch were open: there is nothing left to start.
    if (m_instance->currentStatus() == BaseInstance::Gone) {
        emitFailed(LaunchTask::instanceWentText(m_instance->name()));
        return false;
    }
    return true;
}

void LaunchController::launchInstance()
{
    if (!instanceStillThere())
        return;
    // The settings file (a pack update may have replaced it) and the game folder's name are read on the pool.
    BaseInstance::SettingsReread reread = m_instance->settingsReread();
    // While this is set, abort() only leaves a note, because there is no launch task yet that it
    // could stop.
    m_lookingAtFiles = true;
    runOnPoolFor(
        this,
        [reread = std::move(reread), look = m_instance->folderLook()]() mutable {
            // Runs on the pool with moved or captured values only, so it touches neither the
            // controller nor the instance. An instance without a folder look yields an empty
            // QVariant.
            reread.readNow();
            return FilesLook{std::move(reread), look ? look() : QVariant()};
        },
        [this](FilesLook looked) {
            m_lookingAtFiles = false;
            // The launch may have ended during the read, and an ended task must not report a
            // second end.
            if (!isRunning())
                return;
            if (m_abortAsked) {
                emitAborted();
                return;
            }
            // The instance may have gone during the read, so the check made before it no longer
            // counts.
            if (!instanceStillThere())
                return;
            switch (m_instance->reloadSettingsFrom(std::move(looked.settings))) {
                case BaseInstance::SettingsReload::Read:
                    break;
                case BaseInstance::SettingsReload::Moved:
                    // Renamed while the pool looked: both looks go again to where the folder is now.
                    launchInstance();
                    return;
                case BaseInstance::SettingsReload::Unreadable:
                    m_services.questions->showError(m_parentWidget, tr("Error!"),
                                                    tr("Couldn't load the instance profile."));
                    emitFailed(tr("Couldn't load the instance profile."));
                    return;
            }
            // Taken over only after the settings were read from the same place; a moved instance
            // has already left through the switch with both results dropped.
            m_instance->takeFolderLook(looked.folder);
            startLaunchTask();
        });
}

void LaunchController::startLaunchTask()
{
    m_launcher = m_instance->createLaunchTask(m_session, m_target, m_services.launchHost);
    if (!m_launcher) {
        emitFailed(tr("Couldn't instantiate a launcher."));
        return;
    }

    // A launch started from an instance window already shows its log there, so no window is opened
    // for it.
    const bool fromInstanceWindow = m_services.isInstanceWindow && m_services.isInstanceWindow(m_parentWidget);
    if (!fromInstanceWindow && m_instance->settings()->get("ShowConsole").toBool() && m_services.showInstanceWindow)
        m_services.showInstanceWindow(m_instance, "");

    // Connected before start(), so that a signal sent while the task starts is not missed.
    connect(m_launcher.get(), &LaunchTask::readyForLaunch, this, &LaunchController::readyForLaunch);
    connect(m_launcher.get(), &Task::succeeded, this, &LaunchController::onSucceeded);
    connect(m_launcher.get(), &Task::failed, this, &LaunchController::onFailed);
    connect(m_launcher.get(), &Task::aborted, this, [this] {
        if (isRunning())
            emitAborted();
    });
    connect(m_launcher.get(), &LaunchTask::requestProgress, this, &LaunchController::onProgressRequested);
    printLaunchHeader();
    // Set before start(), because the launch may end within that call and whoever handles the end
    // reads this flag.
    m_launchTaskStarted = true;
    m_launcher->start();
}

// Steps are put in front one by one, so they are added in reverse: the version line goes in last
// and runs first, followed by the mode line, the server check and the instance's own steps.
void LaunchController::printLaunchHeader()
{
    LaunchTask* launch = m_launcher.get();
    // An offline account plays offline whatever mode was asked, and reaches none of the account services.
    const bool online = m_actualMode == LaunchMode::Normal && m_account->kind() != AccountKind::Offline;
    if (online)
        m_launcher->prependStep(makeShared<PrintServers>(launch, accountServiceHosts()));
    m_launcher->prependStep(makeShared<TextPrint>(
        launch, QString("Launched instance in %1 mode\n").arg(online ? "online" : "offline"), MessageLevel::Launcher));
    m_launcher->prependStep(makeShared<TextPrint>(
        launch,
        QString("%1 version: %2 (%3)\n")
            .arg(BuildConfig.displayName, BuildConfig.printableVersionString(), BuildConfig.buildPlatform),
        MessageLevel::Launcher));
}

QStringList LaunchController::accountServiceHosts() const
{
    // A given list replaces the whole default set and is not merged with it.
    if (!m_services.accountHosts.isEmpty())
        return m_services.accountHosts;
    const Net::SignInHosts hosts = m_services.net ? m_services.net->signInHosts() : Net::SignInHosts::builtIn();
    // The sign-in entries are URLs, of which only the host part is wanted; the build's two entries
    // are used as they are.
    return {QUrl(hosts.microsoftLogin).host(), BuildConfig.sessionServerHost, BuildConfig.textureHost,
            QUrl(hosts.gameServices).host()};
}

void LaunchController::readyForLaunch()
{
    // Set before any profiler work, so gameStarted() is already true while a profiler holds the
    // launch back.
    m_gameStarted = true;
    if (!m_profiler) {
        m_launcher->proceed();
        return;
    }
    // The install check looks at the disk; the game waits for its answer.
    runOnPoolFor(
        this,
        [profiler = m_profiler, path = m_profiler->configuredPath()] {
            // The captures share ownership of the factory and carry a path read before the work
            // was handed over, so nothing here reads the controller's members from the pool.
            ProfilerCheck checked;
            checked.installed = profiler->check(path, &checked.error);
            return checked;
        },
        [this](const ProfilerCheck& checked) {
            // The launch may have ended while the install was looked at.
            if (!m_launcher || m_launcher->isFinished())
                return;
            if (!checked.installed) {
                // The launch is stopped before the error box opens, so the paused task does not
                // wait for the player to close it.
                stopLaunchForProfiler();
                m_services.questions->showError(
                    m_parentWidget, tr("Error!"),
                    tr("Profiler check for %1 failed: %2").arg(m_profiler->name(), checked.error));
                return;
            }
            startProfiler();
        });
}

void LaunchController::startProfiler()
{
    BaseProfiler* profiler = m_profiler->createProfiler(m_instance, this);
    // Without a profiler object the game goes on unprofiled instead of failing.
    if (!profiler) {
        m_launcher->proceed();
        return;
    }
    // Both signals are connected before beginProfiling, which may already lead to one of them.
    connect(profiler, &BaseProfiler::readyToLaunch, this, [this](const QString& message) {
        const bool go = m_services.questions->waitForProfiler(m_parentWidget, message);
        // The launch may have ended, or its instance gone, while the box was open.
        if (!m_launcher || m_launcher->isFinished())
            return;
        if (!go || m_instance->currentStatus() == BaseInstance::Gone) {
            stopLaunchForProfiler();
            return;
        }
        m_launcher->proceed();
    });
    connect(profiler, &BaseProfiler::abortLaunch, this, &LaunchController::profilerAborted);
    profiler->beginProfiling(m_launcher.get());
}

void LaunchController::profilerAborted(const QString& message)
{
    m_services.questions->showError(nullptr, tr("Error"), tr("Couldn't start the profiler: %1").arg(message));
    // The launch may have ended while the box was open; stopping it again would report a second
    // end.
    if (isRunning())
        stopLaunchForProfiler();
}

// Uses m_launcher unchecked and reports a failure unconditionally, so callers first make sure that
// the launch is still going.
void LaunchController::stopLaunchForProfiler()
{
    // The launch task's own end would report "Aborted"; the player must read why.
    disconnect(m_launcher.get(), nullptr, this, nullptr);
    m_launcher->abort();
    // Reported by hand, since the launch task's signals no longer reach the controller.
    emitFailed("Profiler startup failed!");
}

void LaunchController::onProgressRequested(Task* task)
{
    // The task stays paused until the callback runs, so whoever shows the progress decides when
    // the step begins.
    m_services.questions->showProgressOf(m_parentWidget, task, [this] { m_launcher->proceed(); });
}

void LaunchController::onSucceeded()
{
    if (isRunning())
        emitSucceeded();
}

void LaunchController::onFailed(QString reason)
{
    // The console page opens whether or not the controller still runs; only the report of the end
    // depends on that.
    if (m_instance && m_instance->settings()->get("ShowConsoleOnError").toBool() && m_services.showInstanceWindow)
        m_services.showInstanceWindow(m_instance, "console");
    if (isRunning())
        emitFailedAfter(m_launcher.get(), reason);
}

bool LaunchController::abort()
{
    // The look's end ends the launch.
    if (m_lookingAtFiles) {
        m_abortAsked = true;
        return true;
    }
    if (!m_launcher)
        return true;
    if (!m_launcher->canAbort())
        return false;
    // Asked only once the task says it can be aborted, so the player never confirms a kill that is
    // then refused for that reason. A "no" returns false and leaves the game running.
    if (!m_services.questions->confirmKill(m_parentWidget))
        return false;
    // The controller's own end follows from the task's aborted signal, connected in
    // startLaunchTask.
    return m_launcher->abort();
}
