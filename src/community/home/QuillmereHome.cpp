/*
 * Runs the page that takes a player from sign-in to launch. Setters put what the host reports into
 * m_onboarding and call refresh(), which derives one snapshot and redraws the steps and the play
 * panel from it. Clicks go the other way: in local mode the handlers change the simulated state,
 * while real work leaves as signals for the host. RefreshBatch folds the redraws of several
 * changes into one.
 */
#include "QuillmereHome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <utility>

#include "QuillmereHomeUi.h"
#include "QuillmereHomeWording.h"
#include "community/session/QuillmereOrigin.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereAppearance.h"
#include "community/site/ui/QuillmereFeed.h"
#include "community/site/ui/QuillmereResources.h"

// The widget library is static: the flat theme's icons are registered by hand before the first look-up.
static void registerQuillmereHomeIcons()
{
    // Q_INIT_RESOURCE declares a function and does not work inside a namespace, so it needs a
    // function at global scope.
    Q_INIT_RESOURCE(themeicons);
}

// The resources are registered before buildUi(), which may look up icons, and refresh() comes last
// because it needs the finished widgets.
QuillmereHome::QuillmereHome(QWidget* parent, View view, const QuillmereFeedContext& feeds, Content content)
    : QWidget(parent), m_onboarding(view), m_feeds(feeds), m_ui(std::make_unique<Ui>())
{
    if (m_feeds.origin.isEmpty())
        m_feeds.origin = Quillmere::siteOriginFrom(QString());
    Quillmere::registerResources();
    registerQuillmereHomeIcons();
    setObjectName("quillmereHome");
    new QuillmereAppearance::PaletteWatcher(this, [this] { applyAppearance(); });
    buildUi(content);
    // Only the dashboard gets a clock timer, so other methods must test m_clockTimer for null.
    // Ticks on a hidden page are skipped; openedImpl() brings the clock up to date.
    if (m_onboarding.view() == View::Dashboard) {
        m_clockTimer = new QTimer(this);
        m_clockTimer->setInterval(clockIntervalMs);
        connect(m_clockTimer, &QTimer::timeout, this, [this] {
            if (isVisible())
                refreshClock();
        });
        m_clockTimer->start();
    }
    m_installTimer = new QTimer(this);
    m_installTimer->setInterval(installTickMs);
    connect(m_installTimer, &QTimer::timeout, this, &QuillmereHome::installTick);
    refresh();
}

QuillmereHome::~QuillmereHome()
{
    // Content never attached has no parent to end it.
    if (!m_ui->surface->parent())
        delete m_ui->surface;
}

// The same names travel through instanceToolRequested() when the page asks to switch to setup or
// home. A Standalone page answers "home" too.
QString QuillmereHome::id() const
{
    return m_onboarding.view() == View::Setup ? "setup" : "home";
}

QString QuillmereHome::displayName() const
{
    return m_onboarding.view() == View::Setup ? text("Bien démarrer", "Getting started") : text("Jouer", "Play");
}

QIcon QuillmereHome::icon() const
{
    return QIcon(":/quillmere/icon.png");
}

// Reloads the feeds on each opening, apart from the reload refreshPlay() does at the moment of
// unlocking.
void QuillmereHome::openedImpl()
{
    refreshClock();
    if (communityUnlocked()) {
        for (QuillmereFeed* feed : m_ui->feeds)
            feed->reload();
    }
}

// With a scale of 0.25, 1000 ms becomes 250. A scale of 0.0001 would give 0, and a timer at 0
// fires on each pass of the event loop, so the result is at least 1.
int QuillmereHome::scaled(int intervalMs) const
{
    return std::max(1, int(intervalMs * m_timing.scale));
}

// Existing timers keep their old interval until told, so each is set again here. The connection
// timer exists only once its button does.
void QuillmereHome::setTiming(Timing timing)
{
    m_timing = std::move(timing);
    m_installTimer->setInterval(scaled(installTickMs));
    if (m_clockTimer)
        m_clockTimer->setInterval(scaled(clockIntervalMs));
    if (m_ui->connectionButton)
        m_ui->connectionTimer->setInterval(scaled(connectionIntervalMs));
    refreshClock();
}

// The literals are UTF-8 with accents, hence fromUtf8(). A null in the chosen language gives a
// null text, not the other language.
QString QuillmereHome::text(const char* fr, const char* en) const
{
    const char* chosen = m_french ? fr : en;
    return chosen ? QString::fromUtf8(chosen) : QString();
}

QString QuillmereHome::text(const QuillmereHomeWording& wording) const
{
    return text(wording.fr, wording.en);
}

QUrl QuillmereHome::siteHome() const
{
    // The session's address is the site the player signed in to (it honours the site override).
    return m_session ? m_session->origin() : Quillmere::siteOriginFrom(QString());
}

QUrl QuillmereHome::applicationPage() const
{
    return QUrl(siteHome().toString() + "/candidature");
}

void QuillmereHome::setState(bool instanceExists, bool microsoftSupported, bool french)
{
    m_onboarding.setHostState(instanceExists, microsoftSupported);
    m_french = french;
    refresh();
}

void QuillmereHome::setPackState(bool verified,
                                 bool syncing,
                                 const QString& version,
                                 const QString& status,
                                 int progress,
                                 const QString& update)
{
    // A state reported by the host ends the simulated install, whose ticks would otherwise go on
    // beside the real progress.
    m_installTimer->stop();
    // The braces fill the struct by position: swapping the two flags or two of the texts would
    // still compile.
    m_onboarding.setPackState({verified, syncing, version, status, progress, update});
    refresh();
}

void QuillmereHome::setMicrosoftSignInState(MicrosoftSignIn mode,
                                            bool connected,
                                            const QString& profileName,
                                            const QString& message)
{
    m_onboarding.setMicrosoftState(mode, connected, profileName, message);
    refresh();
}

void QuillmereHome::setGameBusy(bool busy)
{
    m_onboarding.setGameBusy(busy);
    refresh();
}

void QuillmereHome::setJoinOnPlay(bool join)
{
    m_onboarding.setJoinOnPlay(join);
    refresh();
}

void QuillmereHome::setDiscordState(bool connected, bool busy, const QJsonObject& profile, const QString& status)
{
    m_onboarding.setDiscordState(connected, busy, profile, status);
    refresh();
}

// A null session is ignored and the one before it stays in use.
void QuillmereHome::setDiscordSession(QuillmereSession* session)
{
    if (!session)
        return;
    m_session = session;
    // Feeds get the session before the first pull, since that pull may unlock the community and
    // make refreshPlay() reload them.
    for (QuillmereFeed* feed : m_ui->feeds)
        feed->setSession(session);
    // Reads m_session and not the argument, so a signal from an earlier session still shows the
    // state of the current one.
    auto pull = [this] {
        if (m_session)
            setDiscordState(m_session->hasToken(), m_session->isBusy(), m_session->profile(), m_session->statusText());
    };
    connect(session, &QuillmereSession::changed, this, pull);
    // The session may have changed before the connection was made, so its state is fetched once by
    // hand.
    pull();
}

void QuillmereHome::showFeedback(const QString& text)
{
    // Feedback is meant to be seen.
    if (!text.isEmpty())
        attachContent();
    // An empty text clears and hides the line without attaching the content.
    m_ui->feedback->setText(text);
    m_ui->feedback->setToolTip(QuillmereHomeStyle::plainToolTip(text));
    m_ui->feedback->setVisible(!text.isEmpty());
}

QPushButton* QuillmereHome::connectionButton() const
{
    return m_ui->connectionButton;
}

bool QuillmereHome::installing() const
{
    // The timer is null while the constructor builds the page, so a call from there gets false.
    return m_installTimer && m_installTimer->isActive();
}

// Without a connection button this is false, even if steps are unfinished.
bool QuillmereHome::setupPending() const
{
    return m_ui->connectionButton && !m_setupComplete;
}

// Tests again at the click what the button showed at the last refresh. The two modes do not
// replace each other: with joining chosen but not possible, the main menu is not opened; what
// remains is the simulated launch, if its flow is complete.
void QuillmereHome::play()
{
    if (!m_onboarding.joinOnPlay() && canPlayMinecraft()) {
        emit playRequested(false);
        return;
    }
    if (m_onboarding.joinOnPlay() && canLaunchGame()) {
        emit playRequested(true);
        return;
    }
    if (m_onboarding.simulatedFlowComplete())
        emit localPlayRequested();
}

void QuillmereHome::copyCode()
{
    if (m_onboarding.canCopyCode())
        QApplication::clipboard()->setText(QString::fromLatin1(fictionalCode));
}

// With a real pack each click goes to the host, also during a sync, when the tip offers to cancel.
// In the simulation a click during or after the install does nothing.
void QuillmereHome::install()
{
    if (m_onboarding.installsRealPack()) {
        emit installRequested();
        return;
    }
    if (m_installTimer->isActive() || m_onboarding.localInstalled())
        return;
    m_onboarding.startLocalInstall();
    m_installTimer->start(scaled(installTickMs));
    refresh();
}

QuillmereHome::RefreshBatch::RefreshBatch(QuillmereHome* home) : m_home(home)
{
    ++m_home->m_refreshBatches;
}

// Batches can be nested: with two open and three refresh() calls, the inner end brings the count
// to 1 and the outer one draws once. exchange() clears the request first, so a later batch without
// changes draws nothing.
QuillmereHome::RefreshBatch::~RefreshBatch()
{
    if (m_home && --m_home->m_refreshBatches == 0 && std::exchange(m_home->m_refreshWanted, false))
        m_home->refresh();
}

// While a batch is open the call is only noted. Otherwise both panels get the same snapshot, so
// they cannot disagree.
void QuillmereHome::refresh()
{
    if (m_refreshBatches > 0) {
        m_refreshWanted = true;
        return;
    }
    const Derived d = derive();
    const bool completionChanged = d.setupComplete != m_setupComplete;
    // Stored before the signal goes out: a receiver that causes another refresh() finds no change
    // and the signal is not repeated, and setupPending() already gives the new answer.
    m_setupComplete = d.setupComplete;
    refreshSteps(d);
    refreshPlay(d);
    // Announced last, so that a receiver sees the page already matching it.
    if (completionChanged)
        emit setupCompletionChanged(d.setupComplete);
}

// Handlers read the state at the click, not when connected, because one button serves real
// sessions, local mode and neither.
void QuillmereHome::connectControls()
{
    Ui& ui = *m_ui;
    connect(ui.discordSessionConnect, &QPushButton::clicked, this, [this] {
        // One button connects, cancels and disconnects: a busy sign-in is ended by the same signal
        // as a finished one.
        if (m_onboarding.discordConnected() || m_onboarding.discordBusy())
            emit discordDisconnectRequested();
        else
            emit discordRequested();
    });
    connect(ui.discordSessionRefresh, &QPushButton::clicked, this, &QuillmereHome::discordRefreshRequested);
    connect(ui.resetPreview, &QPushButton::clicked, this, [this] { setLocalScenario("start"); });
    connect(ui.scenarios, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An entry without data, or index -1 for no selection, gives an empty id and is ignored.
        const QString scenario = m_ui->scenarios->itemData(index).toString();
        if (!scenario.isEmpty())
            setLocalScenario(scenario);
    });
    connect(ui.rows[0].button, &QPushButton::clicked, this, [this] {
        if (m_onboarding.discordKnown()) {
            emit discordRequested();
        } else if (m_onboarding.localMode()) {
            m_onboarding.connectLocalDiscord();
            commitLocalChange();
        } else {
            emit linkRequested(applicationPage());
        }
    });
    connect(ui.rows[1].button, &QPushButton::clicked, this, [this] {
        // A usable Microsoft sign-in comes first and waits for the game to close. With a Discord
        // session but no such sign-in, neither branch applies and the click does nothing.
        if (m_onboarding.microsoftMode() != MicrosoftSignIn::Unavailable) {
            if (!m_onboarding.gameBusy())
                emit microsoftSignInRequested();
        } else if (!m_onboarding.discordKnown()) {
            if (m_onboarding.localMode()) {
                m_onboarding.connectLocalMicrosoft();
                commitLocalChange();
            } else if (m_onboarding.microsoftSupported()) {
                emit accountsRequested();
            }
        }
    });
    connect(ui.rows[2].button, &QPushButton::clicked, this, [this] {
        if (!m_onboarding.discordKnown() && m_onboarding.localMode()) {
            // Nothing is announced when applyLocally() returns false.
            if (m_onboarding.applyLocally())
                commitLocalChange();
        } else {
            emit linkRequested(applicationPage());
        }
    });
    connect(ui.sponsor, &QPushButton::clicked, this, [this] {
        if (m_onboarding.localMode()) {
            m_onboarding.grantLocalAccess();
            commitLocalChange();
        } else {
            emit linkRequested(applicationPage());
        }
    });
    connect(ui.rows[3].button, &QPushButton::clicked, this, [this] {
        if (m_onboarding.discordKnown()) {
            emit linkRequested(applicationPage());
        } else if (m_onboarding.localMode() && m_onboarding.localAccess() == int(Access::Granted)) {
            // Showing or hiding the code redraws the page without emitting localStateChanged,
            // unlike the steps above.
            m_onboarding.toggleCode();
            refresh();
        }
    });
    connect(ui.copyCode, &QPushButton::clicked, this, &QuillmereHome::copyCode);
    connect(ui.rows[4].button, &QPushButton::clicked, this, &QuillmereHome::install);
    connect(ui.readyCodeToggle, &QPushButton::clicked, this, [this] {
        if (m_onboarding.discordKnown()) {
            emit linkRequested(applicationPage());
        } else {
            m_onboarding.toggleCode();
            refresh();
        }
    });
    connect(ui.readyCodeCopy, &QPushButton::clicked, ui.copyCode, &QPushButton::click);
    connect(ui.startSetup, &QPushButton::clicked, this, [this] { emit instanceToolRequested("setup"); });
    // The order of views matches the texts set in refreshPlay(): Setup leads home, Dashboard leads
    // to setup, Standalone to the accounts.
    connect(ui.setupToggle, &QPushButton::clicked, this, [this] {
        if (m_onboarding.view() == View::Setup)
            emit instanceToolRequested("home");
        else if (m_onboarding.view() == View::Dashboard)
            emit instanceToolRequested("setup");
        else
            emit accountsRequested();
    });
    connect(ui.play, &QPushButton::clicked, this, &QuillmereHome::play);
    // playModeChanged() is emitted for a click alone; setJoinOnPlay() stays silent, so a host that
    // sets the mode does not hear it back.
    connect(ui.playModeMain, &QAction::triggered, this, [this] {
        m_onboarding.setJoinOnPlay(false);
        refresh();
        emit playModeChanged(false);
    });
    connect(ui.playModeJoin, &QAction::triggered, this, [this] {
        m_onboarding.setJoinOnPlay(true);
        refresh();
        emit playModeChanged(true);
    });
    connect(ui.mods, &QPushButton::clicked, this, [this] { emit instanceToolRequested("mods"); });
    connect(ui.shaders, &QPushButton::clicked, this, [this] { emit instanceToolRequested("shaderpacks"); });
    connect(ui.instanceSettings, &QPushButton::clicked, this, [this] { emit instanceToolRequested("settings"); });
    connect(ui.advanced, &QPushButton::clicked, this, &QuillmereHome::advancedRequested);
    connect(ui.settings, &QPushButton::clicked, this, &QuillmereHome::settingsRequested);
    connect(ui.news, &QPushButton::clicked, this, [this] { emit instanceToolRequested("news"); });
    // The address is worked out at the click, since a session set later can change it.
    connect(ui.site, &QPushButton::clicked, this, [this] { emit linkRequested(siteHome()); });
    connect(ui.help, &QPushButton::clicked, this, [this] { emit instanceToolRequested("wiki"); });
}
