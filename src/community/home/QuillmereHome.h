#pragma once

#include <QDateTime>
#include <QIcon>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "community/site/ui/QuillmereFeed.h"
#include "ui/framework/BasePage.h"

class QPushButton;
class QTimer;
class QuillmereSession;
struct QuillmereHomeWording;

// The community home: leads the player through the onboarding steps (Discord, Microsoft, the application, the
// optional character code, the pack) and then offers Play. Its state is pushed in by the main window and the
// community session; every player action leaves it as a signal.
class QuillmereHome final : public QWidget, public BasePage
{
    Q_OBJECT
public:
    enum class View { Standalone = 0, Dashboard = 1, Setup = 2 };
    enum class MicrosoftSignIn { Unavailable = 0, DeveloperTest = 1, Live = 2 };
    enum class Access { None = 0, Pending = 1, Synchronizing = 2, Granted = 3, Rejected = 4, Revoked = 5 };

    // How long the home's timers wait. Tests shrink the intervals and set the time the clock shows.
    struct Timing
    {
        // Every interval is multiplied by this (at least 1 ms remains).
        double scale = 1.0;
        // The local time the dashboard clock shows; the system clock when empty.
        std::function<QDateTime()> clock;
    };

    static constexpr int clockIntervalMs = 1000;
    static constexpr int installTickMs = 150;
    static constexpr int connectionIntervalMs = 4000;
    // The fictional character code of the local simulation: shown and copied alike.
    static constexpr const char* fictionalCode = "DYYSCGIJHSZOT";

    // `feeds`: where the community cards fetch from; without a network they fetch no faces, and without an
    // origin the built-in site address stands.
    explicit QuillmereHome(QWidget* parent = nullptr,
                           View view = View::Standalone,
                           const QuillmereFeedContext& feeds = {});
    ~QuillmereHome() override;
    Q_DISABLE_COPY_MOVE(QuillmereHome)

    QString id() const override;
    QString displayName() const override;
    QIcon icon() const override;
    void openedImpl() override;

    void setTiming(Timing timing);

    void setState(bool instanceExists, bool microsoftSupported, bool french);
    void setPackState(bool verified,
                      bool syncing,
                      const QString& version,
                      const QString& status,
                      int progress,
                      const QString& update);
    void setMicrosoftSignInState(MicrosoftSignIn mode,
                                 bool connected,
                                 const QString& profileName,
                                 const QString& message);
    void setGameBusy(bool busy);
    void setJoinOnPlay(bool join);
    void setDiscordState(bool connected, bool busy, const QJsonObject& profile, const QString& status);
    void setDiscordSession(QuillmereSession* session);

    void setLocalMode(bool enabled, const QJsonObject& state);
    void setLocalScenario(const QString& id);
    QJsonObject localState() const;
    void commitLocalChange();
    // The ready-made simulated states, in list order.
    static const QStringList& scenarioIds();

    void setEmbedded(bool embedded);
    void useWorkspaceTitle();
    void applyAppearance();

    // The side-bar button that sums up the onboarding; made once, placed by the workspace.
    QPushButton* createConnectionButton();
    QPushButton* connectionButton() const;

    void showFeedback(const QString& text);

    bool canPlayMinecraft() const;
    bool canLaunchGame() const;
    bool communityUnlocked() const;
    int activeStep() const;

    static Access accessOf(const QJsonObject& profile);

public slots:
    void install();

signals:
    void installRequested();
    void playRequested(bool joinQuillmere);
    void playModeChanged(bool joinQuillmere);
    void accountsRequested();
    void settingsRequested();
    void advancedRequested();
    void instanceToolRequested(const QString& page);
    void linkRequested(const QUrl& url);
    void localStateChanged(const QJsonObject& state);
    void localPlayRequested();
    void discordRequested();
    void discordDisconnectRequested();
    void discordRefreshRequested();
    void microsoftSignInRequested();
    void setupCompletionChanged(bool complete);

private:
    struct Ui;
    // What every decision of a refresh is taken from, computed once at its start.
    struct Derived
    {
        Access access = Access::None;
        bool discordReady = false;
        bool microsoftReady = false;
        bool accessGranted = false;
        bool packReady = false;
        bool setupComplete = false;
        bool packBusy = false;
        int step = 1;
        bool accessWaiting = false;
    };

    QString text(const char* fr, const char* en) const;
    QString text(const QuillmereHomeWording& wording) const;
    QString accessStatus() const;
    QUrl siteHome() const;
    QUrl applicationPage() const;
    int scaled(int intervalMs) const;
    bool simulatedFlowComplete() const;

    void buildUi();
    // The community's cards and their feeds, made the first time the community opens.
    void buildCommunityCards();
    void connectControls();
    void refresh();
    Derived derive() const;
    void refreshSteps(const Derived& d);
    void refreshClock();
    void refreshPlay(const Derived& d);
    void refreshConnectionButton(int step, bool started, bool complete);
    QString connectionCompleteLabel() const;
    void alternateConnectionText();

    void play();
    void copyCode();
    void clearSimulation();
    void installTick();

    View m_view;
    QuillmereFeedContext m_feeds;
    bool m_french = true;
    bool m_instanceExists = false;
    bool m_microsoftSupported = false;
    bool m_packKnown = false;
    bool m_packVerified = false;
    bool m_packSyncing = false;
    QString m_packVersion;
    QString m_packStatus;
    int m_packProgress = -1;
    QString m_packUpdate;
    bool m_discordKnown = false;
    bool m_discordConnected = false;
    bool m_discordBusy = false;
    QJsonObject m_profile;
    QString m_discordStatus;
    MicrosoftSignIn m_microsoftMode = MicrosoftSignIn::Unavailable;
    bool m_microsoftConnected = false;
    QString m_microsoftName;
    QString m_microsoftMessage;
    bool m_gameBusy = false;
    bool m_joinOnPlay = false;
    bool m_setupComplete = false;
    bool m_wasUnlocked = false;
    bool m_embedded = false;
    bool m_codeVisible = false;

    bool m_localMode = false;
    bool m_localDiscord = false;
    bool m_localMicrosoft = false;
    int m_localAccess = 0;
    bool m_localInstalled = false;
    bool m_localHistorical = false;
    int m_localProgress = 0;
    QTimer* m_installTimer = nullptr;
    QTimer* m_clockTimer = nullptr;

    Timing m_timing;
    QPointer<QuillmereSession> m_session;
    std::unique_ptr<Ui> m_ui;
};
