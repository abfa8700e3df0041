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

#include "community/session/QuillmereOnboarding.h"
#include "community/site/ui/QuillmereFeed.h"
#include "ui/framework/BasePage.h"

class QPushButton;
class QTimer;
class QuillmereSession;
struct QuillmereHomeWording;

// The community home: shows the onboarding steps (Discord, Microsoft, the application, the optional character
// code, the pack) and then offers Play. The state the main window and the community session push in is kept
// and judged by the onboarding; every player action leaves the page as a signal.
class QuillmereHome final : public QWidget, public BasePage
{
    Q_OBJECT
public:
    using View = QuillmereOnboarding::View;
    using MicrosoftSignIn = QuillmereOnboarding::MicrosoftSignIn;
    using Access = QuillmereOnboarding::Access;

    // How long the home's timers wait. Tests shrink the intervals and set the time the clock shows.
    struct Timing
    {
        // Every interval is multiplied by this (at least 1 ms remains).
        double scale = 1.0;
        // The local time the dashboard clock shows; the system clock when empty.
        std::function<QDateTime()> clock;
    };

    // When the page's content is made part of the page: at once, or (for a page that the window's first frame
    // shows bare) on the turn after the page is first painted, or sooner when feedback is shown.
    enum class Content {
        Now,
        AfterFirstPaint,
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
                           const QuillmereFeedContext& feeds = {},
                           Content content = Content::Now);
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

    void setEmbedded(bool embedded);
    void useWorkspaceTitle();
    void applyAppearance();

    // The side-bar button that sums up the onboarding; made once, placed by the workspace.
    QPushButton* createConnectionButton();
    QPushButton* connectionButton() const;

    void showFeedback(const QString& text);

    bool canPlayMinecraft() const { return m_onboarding.canPlayMinecraft(setupPending()); }
    bool canLaunchGame() const { return m_onboarding.canLaunchGame(setupPending()); }
    bool communityUnlocked() const { return m_onboarding.communityUnlocked(installing()); }
    int activeStep() const { return m_onboarding.activeStep(); }

    static Access accessOf(const QJsonObject& profile) { return QuillmereOnboarding::accessOf(profile); }

    // Changes pushed in one go: while a batch lives the page refreshes nothing, and it refreshes once when the
    // last batch ends, if anything asked for it. Each refresh sets every text and style of the page's steps.
    class RefreshBatch
    {
    public:
        explicit RefreshBatch(QuillmereHome* home);
        ~RefreshBatch();
        Q_DISABLE_COPY_MOVE(RefreshBatch)

    private:
        QPointer<QuillmereHome> m_home;
    };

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
    using Derived = QuillmereOnboarding::Derived;

    QString text(const char* fr, const char* en) const;
    QString text(const QuillmereHomeWording& wording) const;
    QString accessStatus() const { return m_onboarding.accessStatus(); }
    // The simulated pack install runs.
    bool installing() const;
    // Play waits for the setup to complete once the side-bar button sums it up.
    bool setupPending() const;
    QUrl siteHome() const;
    QUrl applicationPage() const;
    int scaled(int intervalMs) const;

    void buildUi(Content content);
    // Puts content made apart into the page and shows it; nothing when it is there already.
    void attachContent();
    // The community's cards and their feeds, made the first time the community opens.
    void buildCommunityCards();
    void connectControls();
    void refresh();
    Derived derive() const { return m_onboarding.derive(installing()); }
    void refreshSteps(const Derived& d);
    void refreshClock();
    void refreshPlay(const Derived& d);
    void refreshConnectionButton(int step, bool started, bool complete);
    QString connectionCompleteLabel() const;
    void alternateConnectionText();

    void play();
    void copyCode();
    void installTick();

    QuillmereOnboarding m_onboarding;
    QuillmereFeedContext m_feeds;
    bool m_french = true;
    bool m_setupComplete = false;
    bool m_wasUnlocked = false;
    bool m_embedded = false;
    int m_refreshBatches = 0;
    bool m_refreshWanted = false;
    QTimer* m_installTimer = nullptr;
    QTimer* m_clockTimer = nullptr;

    Timing m_timing;
    QPointer<QuillmereSession> m_session;
    std::unique_ptr<Ui> m_ui;
};
