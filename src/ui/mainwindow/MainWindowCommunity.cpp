// The main window's community layer: the residents strip over the stack of the community workspace and the
// classic view, and the operations that move between the workspace's pages.
#include <QAction>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include "BuildConfigValues.h"
#include "MainWindow.h"
#include "MainWindowHost.h"
#include "accounts/AccountList.h"
#include "accounts/MinecraftAccount.h"
#include "base/BuildConfig.h"
#include "community/home/QuillmereHome.h"
#include "community/home/QuillmereMicrosoftDialog.h"
#include "community/home/QuillmereWorkspace.h"
#include "community/pack/QuillmerePack.h"
#include "community/session/QuillmereSession.h"
#include "community/site/FaceService.h"
#include "community/site/ui/QuillmereNewsPage.h"
#include "community/site/ui/QuillmereResidents.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/QuillmereWebProfile.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "launch/MinecraftTarget.h"
#include "settings/SettingsObject.h"
#include "ui/framework/BasePage.h"
#include "ui_MainWindow.h"

namespace {
// The classic instance commands that the community view has no place for.
const char* const hiddenClassicActions[] = {
    "actionAddInstance",     "actionCopyInstance",   "actionDeleteInstance",       "actionRenameInstance",
    "actionChangeInstGroup", "actionLaunchInstance", "actionLaunchInstanceOffline"};

// How the community may sign in with Microsoft: only with the launcher's own client id, unless the player
// chose developer testing for an id of their own.
QuillmereHome::MicrosoftSignIn microsoftSignInMode(const MainWindowHost* host)
{
    // The empty id is ruled out before the comparison with the build's own id. In a build whose
    // own id is empty too, the two would match and sign-in would count as live with no id at all.
    const QString clientId = host->microsoftClientId();
    if (clientId.isEmpty())
        return QuillmereHome::MicrosoftSignIn::Unavailable;
    if (clientId == BuildConfig.msaClientId)
        return QuillmereHome::MicrosoftSignIn::Live;
    // A foreign id with the setting off ends as Unavailable, which also makes
    // communityMicrosoftAccount() return null and connectQuillmereMicrosoft() do nothing.
    return host->settings()->get("QuillmereMicrosoftDevTest").toBool() ? QuillmereHome::MicrosoftSignIn::DeveloperTest
                                                                       : QuillmereHome::MicrosoftSignIn::Unavailable;
}

// The default account when it is a ready Microsoft account signed in under the client id in use.
MinecraftAccount::Ptr communityMicrosoftAccount(const MainWindowHost* host)
{
    if (microsoftSignInMode(host) == QuillmereHome::MicrosoftSignIn::Unavailable)
        return nullptr;
    MinecraftAccount::Ptr account = host->accounts()->defaultAccount();
    // The null test comes first, as there may be no default account. The last test drops an
    // account that is still Ready but signed in under another client id, for example after the id
    // in the settings was changed.
    if (!account || account->kind() != AccountKind::Microsoft || account->profileId().isEmpty() ||
        account->accountState() != AccountState::Ready ||
        account->accountData()->msaClientId != host->microsoftClientId())
        return nullptr;
    return account;
}
}  // namespace

bool MainWindow::french() const
{
    // A prefix test, so "fr", "fr_FR" and "fr_CA" all count as French; another code or an empty
    // setting gives the English texts.
    return m_host->settings()->get("Language").toString().startsWith("fr");
}

// Puts the classic central widget and the community workspace into one stack under the residents
// strip. The members come first and the signals that refresh them later, because the refresh
// methods use most of these widgets without a null check.
void MainWindow::buildCommunityView(QuillmereSession* session)
{
    SettingsObject* settings = m_host->settings();
    // Taken out rather than left in place: setCentralWidget() below deletes the central widget it
    // replaces, and the classic view has to live on as a page of the stack.
    QWidget* classic = takeCentralWidget();
    m_stack = new QStackedWidget(this);
    m_workspace = new QuillmereWorkspace(m_stack, false);
    QWidget* pages = m_workspace->pageParent();
    const QuillmereFeedContext feeds{m_host->network(), session->origin(), Quillmere::faceServiceBase(settings)};
    // The first frame shows the home bare; its content follows.
    m_home = new QuillmereHome(pages, QuillmereHome::View::Dashboard, feeds, QuillmereHome::Content::AfterFirstPaint);
    // Kept in an optional so that the batch can be ended by reset() in the middle of the method,
    // before setupCompletionChanged is connected, and not at the closing brace.
    std::optional<QuillmereHome::RefreshBatch> setUp(std::in_place, m_home);
    // Empty or malformed text parses to a null document, for which isObject() is false, so the
    // home then starts from an empty state. The localStateChanged handler in
    // connectQuillmereHome() writes the same setting.
    const QJsonDocument localState = QJsonDocument::fromJson(settings->get("QuillmereLocalState").toString().toUtf8());
    m_home->setLocalMode(settings->get("QuillmereLocalMode").toBool(),
                         localState.isObject() ? localState.object() : QJsonObject());
    m_home->setEmbedded(true);
    m_home->useWorkspaceTitle();
    m_newsPage = new QuillmereNewsPage(pages, feeds);
    // The window ends the stack, and with it the pages that use the profile, before its other children.
    m_webProfile = new QuillmereWebProfile(
        m_host->dataFolder().isEmpty() ? QString() : m_host->dataFolder() + "/quillmere-web", session, this);
    auto* map = new QuillmereSitePage(QuillmereSitePage::Map, session, m_webProfile, pages);
    auto* wiki = new QuillmereSitePage(QuillmereSitePage::Wiki, session, m_webProfile, pages);
    m_workspace->setConnectionButton(m_home->createConnectionButton());
    m_workspace->setPages({m_home, m_newsPage, map, wiki}, false);
    // The home announces a completed setup before the workspace listens, as each of these changes did.
    setUp.reset();
    // Not ready until the home says so.
    m_workspace->setPlayReady(false);
    connect(m_home, &QuillmereHome::setupCompletionChanged, m_workspace, &QuillmereWorkspace::setPlayReady);
    connect(m_workspace, &QuillmereWorkspace::homeRequested, this, &MainWindow::showQuillmereHome);
    connect(m_newsPage, &QuillmereNewsPage::linkRequested, this, [this](const QUrl& url) { m_host->openUrl(url); });
    QuillmereWorkspace::addToStack(m_stack, m_workspace);
    m_stack->addWidget(classic);

    auto* shell = new QWidget(this);
    auto* layout = new QVBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_residents = new QuillmereResidents(session, m_host->network(), feeds.faceService, shell);
    layout->addWidget(m_residents, 0);
    // The stack was created as a child of the window; adding it to this layout moves it under the
    // shell.
    layout->addWidget(m_stack, 1);
    setCentralWidget(shell);
    // The strip's title can change in two ways: another page within a workspace, or another widget
    // on top of the stack. The direct call then sets the first title. All three need m_residents,
    // which refreshQuillmereHeader() uses unchecked.
    connect(m_workspace, &QuillmereWorkspace::titleChanged, this, &MainWindow::refreshQuillmereHeader);
    connect(m_stack, &QStackedWidget::currentChanged, this, &MainWindow::refreshQuillmereHeader);
    refreshQuillmereHeader();

    connectQuillmereHome(session);

    auto* homeAction = new QAction(tr("Quillmere"), this);
    homeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(homeAction, &QAction::triggered, this, &MainWindow::showQuillmereHome);
    // The action is put in no menu here; belonging to the window is what makes its shortcut work.
    addAction(homeAction);

    // The actions are looked up by object name at run time, so a name here that no longer matches
    // the form is skipped without an error and its command stays visible.
    for (const char* name : hiddenClassicActions) {
        if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    }
    m_workspace->setFrench(french());
    m_residents->setFrench(french());
    m_newsPage->setFrench(french());
    // Runs from the event loop, after the building that is still on the call stack, and so hides
    // the classic bars last. With the window as context, Qt drops the call if the window is
    // destroyed first.
    QTimer::singleShot(0, this, &MainWindow::showQuillmereHome);
}

void MainWindow::connectQuillmereHome(QuillmereSession* session)
{
    SettingsObject* settings = m_host->settings();
    // Lives to the end of the method, so it spans the setters below as well as the connections.
    const QuillmereHome::RefreshBatch batch(m_home);
    connect(m_home, &QuillmereHome::localStateChanged, this, [settings](const QJsonObject& state) {
        settings->set("QuillmereLocalState", QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
    });
    connect(m_home, &QuillmereHome::localPlayRequested, this, [this] {
        showQuillmereFeedback(french() ? "Parcours local prêt. Le jeu et la connexion au serveur attendent "
                                         "l'approbation Mojang."
                                       : "Local flow ready. Game launch and server connection await Mojang approval.");
    });
    // Restored before playModeChanged is connected below, so that loading the stored choice cannot
    // write it back to the settings.
    m_home->setJoinOnPlay(settings->get("QuillmereJoinOnPlay").toBool());
    connect(m_home, &QuillmereHome::playRequested, this, &MainWindow::launchQuillmere);
    connect(m_home, &QuillmereHome::playModeChanged, this,
            [settings](bool join) { settings->set("QuillmereJoinOnPlay", join); });
    connect(m_home, &QuillmereHome::linkRequested, this, [this](const QUrl& url) { m_host->openUrl(url); });
    connect(m_home, &QuillmereHome::settingsRequested, this, [this] { showQuillmereSettings({}); });
    connect(m_home, &QuillmereHome::accountsRequested, this, [this] { showQuillmereSettings("accounts"); });
    connect(m_home, &QuillmereHome::advancedRequested, this, [this] { showQuillmereTools("mods"); });
    // While a game runs the pack stays as it is.
    connect(m_home, &QuillmereHome::installRequested, this, [this] {
        if (!m_host->updatesAreAllowed())
            return;
        // One signal serves both install and cancel: the pack's state decides which is meant. The
        // game check above comes first, so neither happens while a game runs.
        if (m_pack->isBusy())
            m_pack->cancel();
        else
            m_pack->installOrUpdate();
    });
    connect(m_home, &QuillmereHome::microsoftSignInRequested, this, &MainWindow::connectQuillmereMicrosoft);
    connect(m_home, &QuillmereHome::instanceToolRequested, this, &MainWindow::showQuillmereTools);
    m_home->setDiscordSession(session);
    connect(m_home, &QuillmereHome::discordRequested, session, &QuillmereSession::start);
    connect(m_home, &QuillmereHome::discordDisconnectRequested, session, &QuillmereSession::disconnectAccount);
    connect(m_home, &QuillmereHome::discordRefreshRequested, session, &QuillmereSession::refresh);

    AccountList* accounts = m_host->accounts();
    // These signals carry nothing that is used: refreshQuillmereHome() reads the whole state
    // again, so their order does not matter and a repeat does no more than refresh twice. It is
    // also how a newly installed instance gets its pages queued.
    connect(accounts, &AccountList::listChanged, this, &MainWindow::refreshQuillmereHome);
    connect(accounts, &AccountList::listActivityChanged, this, &MainWindow::refreshQuillmereHome);
    connect(accounts, &AccountList::defaultAccountChanged, this, &MainWindow::refreshQuillmereHome);
    connect(m_host, &MainWindowHost::updateAllowedChanged, this, &MainWindow::refreshQuillmereHome);
    connect(m_pack, &QuillmerePack::changed, this, &MainWindow::refreshQuillmereHome);
    connect(m_pack, &QuillmerePack::instanceReady, this, &MainWindow::refreshQuillmereHome);
    connect(m_host->instances(), &InstanceList::instancesChanged, this, &MainWindow::refreshQuillmereHome);
    connect(m_host->instances(), &InstanceList::loaded, this, &MainWindow::refreshQuillmereHome);
}

// Pushes the present state of pack, accounts, game and language into the home and the widgets
// around it. Other methods call it before asking the home whether Play is possible, since the home
// answers from what it was last given.
void MainWindow::refreshQuillmereHome()
{
    if (!m_home || !m_pack)
        return;
    // The host allows updates only while no game runs, so the negated answer serves as the game
    // state throughout this layer.
    const bool gameRunning = !m_host->updatesAreAllowed();
    const MinecraftAccount::Ptr account = communityMicrosoftAccount(m_host);
    std::optional<QuillmereHome::RefreshBatch> batch(std::in_place, m_home);
    m_home->setState(m_pack->instance() != nullptr, !m_host->microsoftClientId().isEmpty(), french());
    // The message of the last sign-in is passed on at each refresh, so a refresh caused by
    // something else does not wipe it.
    m_home->setMicrosoftSignInState(microsoftSignInMode(m_host), account != nullptr,
                                    account ? account->profileName() : QString(), m_microsoftSignInMessage);
    m_home->setPackState(m_pack->isVerified(), m_pack->isBusy(), m_pack->version(), m_pack->statusText(),
                         m_pack->progress(), m_pack->updateVersion());
    m_home->setGameBusy(gameRunning);
    batch.reset();
    // Only queued here, not made: this method runs on many signals and must stay quick.
    queueQuillmerePages();
    m_workspace->setGameBusy(m_pack->isBusy(), gameRunning);
    m_workspace->setFrench(french());
    m_newsPage->setFrench(french());
    m_residents->setFrench(french());
}

void MainWindow::showQuillmereFeedback(const QString& text)
{
    m_home->showFeedback(text);
}

void MainWindow::launchQuillmere(bool join)
{
    // A second Play during the check is dropped. The flag falls in the callback, whichever way the
    // check ends.
    if (m_quillmerePlayChecking)
        return;
    // Open edits are saved before anything is launched, and a page that refuses stops the launch.
    // The settings workspace is null until the settings are first opened.
    if (!m_workspace->saveAll() || (m_settingsWorkspace && !m_settingsWorkspace->saveAll()))
        return;
    refreshQuillmereHome();
    if (!(join ? m_home->canLaunchGame() : m_home->canPlayMinecraft())) {
        showQuillmereHome();
        return;
    }
    BaseInstance* instance = m_pack->instance();
    if (!instance || !instance->canLaunch())
        return;
    // The files on disk are checked again at every launch: they may have changed since the pack was verified.
    m_quillmerePlayChecking = true;
    // The callback takes the instance's id and not its pointer, because the instance list may drop
    // the object while the check runs.
    m_pack->checkBeforePlay([this, join, id = instance->id()](const QString& error) {
        m_quillmerePlayChecking = false;
        if (!error.isEmpty())
            showQuillmereFeedback(error);
        else
            startQuillmereGame(join, id);
    });
}

// Second half of Play, after the file check passed. It repeats the conditions of launchQuillmere()
// on fresh state and gives up silently when one no longer holds.
void MainWindow::startQuillmereGame(bool join, const QString& instanceId)
{
    // The check took a while: the pack, the game or the instance may have moved on meanwhile.
    refreshQuillmereHome();
    // Asked for anew and compared by id: if the check began for instance "a" and the pack now has
    // "b", nothing is launched.
    BaseInstance* instance = m_pack->instance();
    if (!instance || instance->id() != instanceId || !instance->canLaunch() ||
        !(join ? m_home->canLaunchGame() : m_home->canPlayMinecraft()))
        return;
    // An empty target still overrides the instance's own join settings: Play without join joins nothing.
    MinecraftTarget::Ptr target = join ? MinecraftTarget::parse(QStringLiteral(QUILL_COMMUNITY_SERVER_HOST), false)
                                       : std::make_shared<MinecraftTarget>();
    // Only the join case can be null here, when the host name did not parse; make_shared never
    // returns null.
    if (!target)
        return;
    // Opening a tool page also makes the instance's pages at once, so the console can be selected
    // even if the queued page turns have not reached it.
    showQuillmereTools("console");
    if (!m_host->launchWith(instance, LaunchMode::Normal, target, m_host->accounts()->defaultAccount()))
        showQuillmereFeedback(french() ? "Le jeu n'a pas pu démarrer. Consultez les journaux du jeu."
                                       : "The game could not start. Check the game logs.");
    refreshQuillmereHome();
}

// Runs the sign-in dialog and blocks until it ends. A running game or an unavailable sign-in mode
// makes it a no-op.
void MainWindow::connectQuillmereMicrosoft()
{
    if (microsoftSignInMode(m_host) == QuillmereHome::MicrosoftSignIn::Unavailable || !m_host->updatesAreAllowed())
        return;
    showQuillmereHome();
    const Net::Context* net = m_host->net();
    const QuillmereMicrosoftDialog::Result result = QuillmereMicrosoftDialog::run(
        this, french(), [net](MinecraftAccount& account) { account.setSignInNetwork(net); });
    // A result may hold a message and no account; then the accounts stay as they are and only the
    // message is shown.
    if (result.account) {
        m_host->accounts()->addAccount(result.account);
        m_host->accounts()->setDefaultAccount(result.account);
    }
    m_microsoftSignInMessage = result.message;
    // Adding the account may already have refreshed the home through the list's signals, but with
    // the previous message; this refresh brings in the new one.
    refreshQuillmereHome();
    showQuillmereFeedback(m_microsoftSignInMessage);
}

void MainWindow::showQuillmereHome()
{
    if (!m_workspace)
        return;
    // The player stays on a page that refuses to save.
    if (m_stack->currentWidget() == m_workspace && !m_workspace->saveAll())
        return;
    // Only the workspace in view is asked to save. From the classic view neither is, and the home
    // opens directly.
    if (m_settingsWorkspace && m_stack->currentWidget() == m_settingsWorkspace && !m_settingsWorkspace->saveAll())
        return;
    refreshQuillmereHome();
    if (!m_workspace->selectPage("home"))
        m_workspace->refreshContainer();
    m_stack->setCurrentWidget(m_workspace);
    hideClassicBars();
}

bool MainWindow::communityViewShows() const
{
    // The home's and the settings' workspaces share this class, so the cast accepts both, while
    // the classic view gives null.
    return m_stack && qobject_cast<QuillmereWorkspace*>(m_stack->currentWidget());
}

void MainWindow::hideClassicBars()
{
    m_ui->mainToolBar->hide();
    m_ui->instanceToolBar->hide();
    m_ui->newsToolBar->hide();
    m_ui->statusBar->hide();
}

void MainWindow::applyCommunityLanguage()
{
    if (!m_workspace)
        return;
    // The session is not kept as a member; it is found as a direct child of the window, so it must
    // keep that parent for a language change to reach it.
    if (auto* session = findChild<QuillmereSession*>(QString(), Qt::FindDirectChildrenOnly))
        session->setFrench(french());
    // The settings workspace is the one refreshQuillmereHome() leaves out; the home, news page,
    // residents and main workspace get their language there. The header comes last, to pick up the
    // translated title.
    if (m_settingsWorkspace)
        m_settingsWorkspace->setFrench(french());
    refreshQuillmereHome();
    refreshQuillmereHeader();
}

void MainWindow::refreshQuillmereHeader()
{
    // With the classic view on top the cast gives null and the strip keeps its last title.
    if (auto* workspace = qobject_cast<QuillmereWorkspace*>(m_stack ? m_stack->currentWidget() : nullptr))
        m_residents->setPageTitle(workspace->currentTitle());
}

void MainWindow::showQuillmereTools(const QString& pageId)
{
    if (!m_workspace)
        return;
    static const QStringList communityPages{"home", "news", "wiki", "map"};
    // These pages belong to the community and not to the instance, so they open even while the
    // pack is busy or not installed.
    if (communityPages.contains(pageId)) {
        m_workspace->selectPage(pageId);
        m_stack->setCurrentWidget(m_workspace);
        return;
    }
    // Busy is tested before the missing instance: during a first install both can hold, and the
    // player should read that a synchronization is running, not that the pack needs installing.
    if (m_pack->isBusy()) {
        showQuillmereHome();
        showQuillmereFeedback(french() ? "La synchronisation du pack est en cours. Attendez sa fin pour modifier les "
                                         "fichiers."
                                       : "Pack synchronization is in progress. Wait before editing its files.");
        return;
    }
    if (!m_pack->instance()) {
        showQuillmereHome();
        showQuillmereFeedback(french()
                                  ? "Installez Quillmere Beta pour ouvrir ses outils. Les réglages du launcher "
                                    "restent accessibles."
                                  : "Install Quillmere Beta to open its tools. Launcher settings remain available.");
        return;
    }
    // The pages must exist before they can be translated and selected, so they are made here
    // without waiting for their turns. An empty pageId leaves the workspace's selection alone.
    ensureQuillmerePages();
    m_workspace->setFrench(french());
    m_workspace->refreshContainer();
    if (!pageId.isEmpty())
        m_workspace->selectPage(pageId);
    m_stack->setCurrentWidget(m_workspace);
}

void MainWindow::ensureQuillmerePages()
{
    if (!takeQuillmerePageMakers())
        return;
    // Ends because every call shortens the list: it takes one maker or clears them all. A turn
    // still queued then finds the list empty and returns.
    while (!m_pendingPages.isEmpty())
        appendNextQuillmerePage();
}

// The first screen shows none of the instance's pages, and made all at once they would hold it up: they come
// one per turn of the event loop after it.
void MainWindow::queueQuillmerePages()
{
    // The makers are looked at first even when a turn is queued, because that call also retires
    // the pages of an instance that was replaced or removed.
    if (!takeQuillmerePageMakers() || m_pageTurnQueued)
        return;
    m_pageTurnQueued = true;
    QTimer::singleShot(0, this, &MainWindow::quillmerePageTurn);
}

void MainWindow::quillmerePageTurn()
{
    m_pageTurnQueued = false;
    // The list may have been emptied since the turn was queued, by ensureQuillmerePages() or by a
    // change of instance.
    if (m_pendingPages.isEmpty())
        return;
    appendNextQuillmerePage();
    if (!m_pendingPages.isEmpty()) {
        m_pageTurnQueued = true;
        QTimer::singleShot(0, this, &MainWindow::quillmerePageTurn);
    }
}

// True while pages of the community instance remain to be made.
bool MainWindow::takeQuillmerePageMakers()
{
    if (!m_workspace || !m_pack)
        return false;
    BaseInstance* instance = m_pack->instance();
    BaseInstance* hosted = m_hostedInstance.get();
    // Compares the instance the hosted pages were made for with the pack's present one. This comes
    // before the early returns below, or a finished set of pages would outlive its instance.
    if (!m_hostedPages.isEmpty() && (hosted != instance || !hosted || hosted->currentStatus() == BaseInstance::Gone))
        letGoOfInstancePages();
    if (m_pagesAppended)
        return false;
    // The makers of this instance were already taken. Asking the host again would bring back those
    // of pages already made. The pointer clears itself when the instance is deleted, and the
    // makers left over are then dropped below.
    if (m_pagesInstance && m_pagesInstance == instance)
        return !m_pendingPages.isEmpty();
    m_pendingPages.clear();
    // The workspace hosts the pages of one instance only, as it always did.
    if (m_pagesHosted)
        m_pagesAppended = true;
    if (!instance || m_pagesAppended)
        return false;
    // Reached only while no page has been hosted. If the pack moves from A to B before A's first
    // page is made, B's makers are taken; after that page, m_pagesHosted bars B.
    m_pagesInstance = instance;
    m_pendingPages = m_host->instancePageMakers(instance);
    m_pagesAppended = m_pendingPages.isEmpty();
    return !m_pagesAppended;
}

void MainWindow::appendNextQuillmerePage()
{
    // A maker needs its instance: one that went or is no longer the community's gets no more pages.
    if (!m_pagesInstance || m_pagesInstance != m_pack->instance()) {
        m_pendingPages.clear();
        m_pagesInstance = nullptr;
        // With pages already hosted this closes the matter; with none, it stays false and the next
        // refresh may take the makers of a new instance.
        m_pagesAppended = m_pagesHosted;
        return;
    }
    const std::function<BasePage*()> make = m_pendingPages.takeFirst();
    // The hold is taken before the maker runs, so the instance is already kept when its page is
    // built.
    m_hostedInstance.reset(m_pagesInstance);
    BasePage* page = make();
    m_workspace->appendPages({page});
    // The workspace keeps one page of an id; one it left out was handed to this window, which frees it.
    if (page && m_workspace->getPage(page->id()) != page)
        delete page;
    else if (page)
        m_hostedPages.append(page);
    // Set once a maker has run, even if it gave null or a page whose id was taken: from then on
    // the workspace counts as belonging to this instance.
    m_pagesHosted = true;
    m_pagesAppended = m_pendingPages.isEmpty();
    // A page made after the last refresh takes the locks of now.
    m_workspace->setGameBusy(m_pack->isBusy(), !m_host->updatesAreAllowed());
}

// The community instance changed or its folder went: its pages leave the workspace and are retired, and they
// keep the instance until they are deleted, since a question one of them opened may still be waiting. The
// workspace still hosts the pages of one instance only: no others are made.
void MainWindow::letGoOfInstancePages()
{
    // One hold shared by all the pages: each connection keeps a copy in its lambda, and the last
    // widget destroyed releases the instance. It has to be made before m_hostedInstance is reset,
    // and connected before the pages are retired.
    const auto hold = std::make_shared<InstanceHold>(m_hostedInstance.get());
    for (BasePage* page : std::as_const(m_hostedPages)) {
        if (auto* widget = dynamic_cast<QWidget*>(page))
            connect(widget, &QObject::destroyed, [hold] {});
    }
    m_workspace->retirePages(m_hostedPages);
    m_hostedPages.clear();
    m_hostedInstance.reset();
    m_pendingPages.clear();
    // m_pagesHosted is left true on purpose of the one-instance rule: takeQuillmerePageMakers()
    // reads it next and marks the pages as finished.
    m_pagesInstance = nullptr;
}

bool MainWindow::showQuillmereInstance(BaseInstance* instance, const QString& pageId)
{
    if (!m_pack || !m_workspace || instance != m_pack->instance())
        return false;
    showQuillmereTools(pageId.isEmpty() ? QStringLiteral("console") : pageId);
    // show() would leave a minimized window minimized, so that case needs showNormal().
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    return true;
}

void MainWindow::showQuillmereSettings(const QString& pageId)
{
    if (!m_stack)
        return;
    // Made at the first opening and then kept, which is why the other methods test this pointer
    // before using it.
    if (!m_settingsWorkspace) {
        m_settingsWorkspace = new QuillmereWorkspace(m_stack, false);
        m_settingsWorkspace->setPages(m_host->createSettingsPages(), true);
        m_stack->addWidget(m_settingsWorkspace);
        connect(m_settingsWorkspace, &QuillmereWorkspace::titleChanged, this, &MainWindow::refreshQuillmereHeader);
        connect(m_settingsWorkspace, &QuillmereWorkspace::homeRequested, this, &MainWindow::showQuillmereHome);
        connect(m_settingsWorkspace, &QuillmereWorkspace::settingsApplied, this, [this] {
            // The host takes in the new settings first; the refresh after it reads some of them,
            // such as the language and the sign-in mode.
            m_host->settingsApplied();
            refreshQuillmereHome();
        });
    }
    m_settingsWorkspace->setFrench(french());
    // Told at every opening, not just the first, and before the workspace comes into view.
    m_host->settingsAboutToOpen();
    if (!pageId.isEmpty())
        m_settingsWorkspace->selectPage(pageId);
    m_stack->setCurrentWidget(m_settingsWorkspace);
}
