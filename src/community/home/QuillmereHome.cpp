#include "QuillmereHome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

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
    Q_INIT_RESOURCE(themeicons);
}

QuillmereHome::QuillmereHome(QWidget* parent, View view, const QuillmereFeedContext& feeds)
    : QWidget(parent), m_view(view), m_feeds(feeds), m_ui(std::make_unique<Ui>())
{
    if (m_feeds.origin.isEmpty())
        m_feeds.origin = Quillmere::siteOriginFrom(QString());
    Quillmere::registerResources();
    registerQuillmereHomeIcons();
    setObjectName("quillmereHome");
    new QuillmereAppearance::PaletteWatcher(this, [this] { applyAppearance(); });
    buildUi();
    if (m_view == View::Dashboard) {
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

QuillmereHome::~QuillmereHome() = default;

QString QuillmereHome::id() const
{
    return m_view == View::Setup ? "setup" : "home";
}

QString QuillmereHome::displayName() const
{
    return m_view == View::Setup ? text("Bien démarrer", "Getting started") : text("Jouer", "Play");
}

QIcon QuillmereHome::icon() const
{
    return QIcon(":/quillmere/icon.png");
}

void QuillmereHome::openedImpl()
{
    refreshClock();
    if (communityUnlocked()) {
        for (QuillmereFeed* feed : m_ui->feeds)
            feed->reload();
    }
}

int QuillmereHome::scaled(int intervalMs) const
{
    return std::max(1, int(intervalMs * m_timing.scale));
}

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

QString QuillmereHome::text(const char* fr, const char* en) const
{
    const char* chosen = m_french ? fr : en;
    return chosen ? QString::fromUtf8(chosen) : QString();
}

QString QuillmereHome::text(const QuillmereHomeWording& wording) const
{
    return text(wording.fr, wording.en);
}

QString QuillmereHome::accessStatus() const
{
    return m_profile.value("access").toObject().value("status").toString();
}

QuillmereHome::Access QuillmereHome::accessOf(const QJsonObject& profile)
{
    const QString status = profile.value("access").toObject().value("status").toString();
    if (status == "pending")
        return Access::Pending;
    if (status == "synchronizing")
        return Access::Synchronizing;
    if (status == "granted")
        return Access::Granted;
    if (status == "rejected")
        return Access::Rejected;
    if (status == "revoked")
        return Access::Revoked;
    return Access::None;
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
    m_instanceExists = instanceExists;
    m_microsoftSupported = microsoftSupported;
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
    m_installTimer->stop();
    m_packKnown = true;
    m_packVerified = verified;
    m_packSyncing = syncing;
    m_packVersion = version;
    m_packStatus = status;
    m_packProgress = progress;
    m_packUpdate = update;
    refresh();
}

void QuillmereHome::setMicrosoftSignInState(MicrosoftSignIn mode,
                                            bool connected,
                                            const QString& profileName,
                                            const QString& message)
{
    m_microsoftMode = mode;
    m_microsoftConnected = mode != MicrosoftSignIn::Unavailable && connected;
    m_microsoftName = profileName;
    m_microsoftMessage = message;
    refresh();
}

void QuillmereHome::setGameBusy(bool busy)
{
    m_gameBusy = busy;
    refresh();
}

void QuillmereHome::setJoinOnPlay(bool join)
{
    m_joinOnPlay = join;
    refresh();
}

void QuillmereHome::setDiscordState(bool connected, bool busy, const QJsonObject& profile, const QString& status)
{
    m_discordKnown = true;
    m_discordConnected = connected;
    m_discordBusy = busy;
    m_profile = QuillmereSession::validProfile(profile) ? profile : QJsonObject();
    m_discordStatus = status;
    m_codeVisible = false;
    refresh();
}

void QuillmereHome::setDiscordSession(QuillmereSession* session)
{
    if (!session)
        return;
    m_session = session;
    for (QuillmereFeed* feed : m_ui->feeds)
        feed->setSession(session);
    auto pull = [this] {
        if (m_session)
            setDiscordState(m_session->hasToken(), m_session->isBusy(), m_session->profile(), m_session->statusText());
    };
    connect(session, &QuillmereSession::changed, this, pull);
    pull();
}

void QuillmereHome::showFeedback(const QString& text)
{
    m_ui->feedback->setText(text);
    m_ui->feedback->setToolTip(QuillmereHomeStyle::plainToolTip(text));
    m_ui->feedback->setVisible(!text.isEmpty());
}

QPushButton* QuillmereHome::connectionButton() const
{
    return m_ui->connectionButton;
}

int QuillmereHome::activeStep() const
{
    if (m_discordKnown) {
        if (!m_discordConnected)
            return 1;
        if (accessStatus() == "granted")
            return m_microsoftConnected ? 5 : 2;
        return 3;
    }
    if (m_localMode && m_localDiscord) {
        const bool microsoftDone =
            m_microsoftMode == MicrosoftSignIn::Unavailable ? m_localMicrosoft : m_microsoftConnected;
        if (!microsoftDone)
            return 2;
        if (m_localAccess == int(Access::Granted))
            return m_codeVisible ? 4 : 5;
        return 3;
    }
    return 1;
}

bool QuillmereHome::communityUnlocked() const
{
    if (m_view == View::Setup)
        return false;
    if (m_discordKnown)
        return m_discordConnected && accessStatus() == "granted";
    if (!m_localMode || m_view == View::Dashboard)
        return false;
    const bool packReady = m_packKnown ? m_packVerified : m_localInstalled;
    return m_localDiscord && m_localMicrosoft && m_localAccess == int(Access::Granted) && packReady &&
           !(m_packKnown ? m_packSyncing : m_installTimer->isActive());
}

bool QuillmereHome::canPlayMinecraft() const
{
    if (m_ui->connectionButton && !m_setupComplete)
        return false;
    return m_microsoftConnected && m_instanceExists && m_packKnown && m_packVerified && !m_packSyncing && !m_gameBusy;
}

bool QuillmereHome::canLaunchGame() const
{
    if (!canPlayMinecraft() || !m_discordKnown || !m_discordConnected || m_discordBusy)
        return false;
    const QString name = m_profile.value("user").toObject().value("minecraft_username").toString();
    return !name.isEmpty() && name.compare(m_microsoftName, Qt::CaseInsensitive) == 0 && accessStatus() == "granted";
}

// Whether the simulation alone has walked the whole flow, with the real pack state deciding the pack when known.
bool QuillmereHome::simulatedFlowComplete() const
{
    const bool packReady = m_packKnown ? m_packVerified && !m_packSyncing : m_localInstalled;
    return m_microsoftMode == MicrosoftSignIn::Unavailable && !m_discordKnown && !m_gameBusy && m_localMode &&
           m_localDiscord && m_localMicrosoft && m_localAccess == int(Access::Granted) && packReady;
}

void QuillmereHome::play()
{
    if (!m_joinOnPlay && canPlayMinecraft()) {
        emit playRequested(false);
        return;
    }
    if (m_joinOnPlay && canLaunchGame()) {
        emit playRequested(true);
        return;
    }
    if (simulatedFlowComplete())
        emit localPlayRequested();
}

void QuillmereHome::copyCode()
{
    if (!m_discordKnown && m_localMode && m_localAccess == int(Access::Granted) && m_codeVisible)
        QApplication::clipboard()->setText(QString::fromLatin1(fictionalCode));
}

void QuillmereHome::install()
{
    if (m_packKnown || !m_localMode) {
        emit installRequested();
        return;
    }
    if (m_installTimer->isActive() || m_localInstalled)
        return;
    m_localProgress = 0;
    m_installTimer->start(scaled(installTickMs));
    refresh();
}

QuillmereHome::Derived QuillmereHome::derive() const
{
    Derived d;
    d.access = m_discordKnown ? accessOf(m_profile) : Access(m_localAccess);
    d.discordReady = m_discordKnown ? m_discordConnected : m_localMode && m_localDiscord;
    if (m_microsoftMode != MicrosoftSignIn::Unavailable)
        d.microsoftReady = m_microsoftConnected;
    else
        d.microsoftReady = !m_discordKnown && m_localMode && m_localMicrosoft;
    d.accessGranted = (m_discordKnown ? m_discordConnected : m_localMode) && d.access == Access::Granted;
    d.packReady = m_packKnown ? m_packVerified : m_localMode && m_localInstalled;
    d.setupComplete = d.discordReady && d.microsoftReady && d.accessGranted && d.packReady;
    d.packBusy = m_packKnown ? m_packSyncing : m_installTimer->isActive();
    d.step = activeStep();
    d.accessWaiting =
        (m_discordKnown || m_localMode) && (d.access == Access::Pending || d.access == Access::Synchronizing);
    return d;
}

void QuillmereHome::refresh()
{
    const Derived d = derive();
    const bool completionChanged = d.setupComplete != m_setupComplete;
    m_setupComplete = d.setupComplete;
    refreshSteps(d);
    refreshPlay(d);
    // Announced last, so that a receiver sees the page already matching it.
    if (completionChanged)
        emit setupCompletionChanged(d.setupComplete);
}

void QuillmereHome::connectControls()
{
    Ui& ui = *m_ui;
    connect(ui.discordSessionConnect, &QPushButton::clicked, this, [this] {
        if (m_discordConnected || m_discordBusy)
            emit discordDisconnectRequested();
        else
            emit discordRequested();
    });
    connect(ui.discordSessionRefresh, &QPushButton::clicked, this, &QuillmereHome::discordRefreshRequested);
    connect(ui.resetPreview, &QPushButton::clicked, this, [this] { setLocalScenario("start"); });
    connect(ui.scenarios, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString scenario = m_ui->scenarios->itemData(index).toString();
        if (!scenario.isEmpty())
            setLocalScenario(scenario);
    });
    connect(ui.rows[0].button, &QPushButton::clicked, this, [this] {
        if (m_discordKnown) {
            emit discordRequested();
        } else if (m_localMode) {
            m_localDiscord = true;
            commitLocalChange();
        } else {
            emit linkRequested(applicationPage());
        }
    });
    connect(ui.rows[1].button, &QPushButton::clicked, this, [this] {
        if (m_microsoftMode != MicrosoftSignIn::Unavailable) {
            if (!m_gameBusy)
                emit microsoftSignInRequested();
        } else if (!m_discordKnown) {
            if (m_localMode) {
                m_localMicrosoft = true;
                commitLocalChange();
            } else if (m_microsoftSupported) {
                emit accountsRequested();
            }
        }
    });
    connect(ui.rows[2].button, &QPushButton::clicked, this, [this] {
        if (!m_discordKnown && m_localMode) {
            if (m_localAccess == int(Access::None)) {
                m_localAccess = int(Access::Pending);
                commitLocalChange();
            }
        } else {
            emit linkRequested(applicationPage());
        }
    });
    connect(ui.sponsor, &QPushButton::clicked, this, [this] {
        if (m_localMode) {
            m_localAccess = int(Access::Granted);
            commitLocalChange();
        } else {
            emit linkRequested(applicationPage());
        }
    });
    connect(ui.rows[3].button, &QPushButton::clicked, this, [this] {
        if (m_discordKnown) {
            emit linkRequested(applicationPage());
        } else if (m_localMode && m_localAccess == int(Access::Granted)) {
            m_codeVisible = !m_codeVisible;
            refresh();
        }
    });
    connect(ui.copyCode, &QPushButton::clicked, this, &QuillmereHome::copyCode);
    connect(ui.rows[4].button, &QPushButton::clicked, this, &QuillmereHome::install);
    connect(ui.readyCodeToggle, &QPushButton::clicked, this, [this] {
        if (m_discordKnown) {
            emit linkRequested(applicationPage());
        } else {
            m_codeVisible = !m_codeVisible;
            refresh();
        }
    });
    connect(ui.readyCodeCopy, &QPushButton::clicked, ui.copyCode, &QPushButton::click);
    connect(ui.startSetup, &QPushButton::clicked, this, [this] { emit instanceToolRequested("setup"); });
    connect(ui.setupToggle, &QPushButton::clicked, this, [this] {
        if (m_view == View::Setup)
            emit instanceToolRequested("home");
        else if (m_view == View::Dashboard)
            emit instanceToolRequested("setup");
        else
            emit accountsRequested();
    });
    connect(ui.play, &QPushButton::clicked, this, &QuillmereHome::play);
    connect(ui.playModeMain, &QAction::triggered, this, [this] {
        m_joinOnPlay = false;
        refresh();
        emit playModeChanged(false);
    });
    connect(ui.playModeJoin, &QAction::triggered, this, [this] {
        m_joinOnPlay = true;
        refresh();
        emit playModeChanged(true);
    });
    connect(ui.mods, &QPushButton::clicked, this, [this] { emit instanceToolRequested("mods"); });
    connect(ui.shaders, &QPushButton::clicked, this, [this] { emit instanceToolRequested("shaderpacks"); });
    connect(ui.instanceSettings, &QPushButton::clicked, this, [this] { emit instanceToolRequested("settings"); });
    connect(ui.advanced, &QPushButton::clicked, this, &QuillmereHome::advancedRequested);
    connect(ui.settings, &QPushButton::clicked, this, &QuillmereHome::settingsRequested);
    connect(ui.news, &QPushButton::clicked, this, [this] { emit instanceToolRequested("news"); });
    connect(ui.site, &QPushButton::clicked, this, [this] { emit linkRequested(siteHome()); });
    connect(ui.help, &QPushButton::clicked, this, [this] { emit instanceToolRequested("wiki"); });
}
