#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "community/session/QuillmereSimulatedState.h"

// Where the player stands in the community onboarding (Discord, Microsoft, the application, the optional
// character code, the pack) and what that allows. The home page tells it the states it is told and the player's
// steps, and shows what it derives. Without a Discord session the steps may run as a local simulation.
class QuillmereOnboarding
{
public:
    enum class View { Standalone = 0, Dashboard = 1, Setup = 2 };
    enum class MicrosoftSignIn { Unavailable = 0, DeveloperTest = 1, Live = 2 };
    enum class Access { None = 0, Pending = 1, Synchronizing = 2, Granted = 3, Rejected = 4, Revoked = 5 };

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

    // The real pack, as the launcher tells it.
    struct Pack
    {
        bool verified = false;
        bool syncing = false;
        QString version;
        QString status;
        // -1: no share known.
        int progress = -1;
        QString update;
    };

    explicit QuillmereOnboarding(View view = View::Standalone) : m_view(view) {}

    static Access accessOf(const QJsonObject& profile);
    // The ready-made simulated states, in list order.
    static const QStringList& scenarioIds();

    // What the launcher tells.
    void setHostState(bool instanceExists, bool microsoftSupported);
    void setPackState(const Pack& pack);
    // Without a sign-in to use, no account counts as connected.
    void setMicrosoftState(MicrosoftSignIn mode, bool connected, const QString& profileName, const QString& message);
    void setGameBusy(bool busy) { m_gameBusy = busy; }
    void setJoinOnPlay(bool join) { m_joinOnPlay = join; }
    // A profile the site did not fill in counts as none. A new session state hides the code again.
    void setDiscordState(bool connected, bool busy, const QJsonObject& profile, const QString& status);

    // The local simulation and the player's steps in it.
    // The simulation starts over, from `state` when enabled.
    void setLocalMode(bool enabled, const QuillmereSimulatedState& state = {});
    // The simulation starts over at a ready-made state; a scenario that keeps the pack keeps the simulated one.
    // False, and nothing changes, outside the local mode or for an unknown id.
    bool applyScenario(const QString& id);
    void connectLocalDiscord() { m_local.discord = true; }
    void connectLocalMicrosoft() { m_local.microsoft = true; }
    // Only an application not yet sent goes out; false when it had been.
    bool applyLocally();
    void grantLocalAccess() { m_local.access = int(Access::Granted); }
    void toggleCode() { m_codeVisible = !m_codeVisible; }
    void startLocalInstall() { m_localProgress = 0; }
    // One step of the simulated install; true when it completed the install.
    bool advanceLocalInstall();

    // What the page reads.
    // The site's word for the player's access; empty without a profile.
    QString accessStatus() const;
    // 1 to 5, the step the player is at.
    int activeStep() const;
    // `installing`: the simulated pack install runs.
    bool communityUnlocked(bool installing) const;
    // `setupPending`: play waits for the setup to complete.
    bool canPlayMinecraft(bool setupPending) const;
    bool canLaunchGame(bool setupPending) const;
    // Whether the simulation alone has walked the whole flow, with the real pack state deciding the pack when
    // known.
    bool simulatedFlowComplete() const;
    // The fictional code is copied only while the simulation shows it.
    bool canCopyCode() const;
    // Install asks for the real pack unless the simulation installs its own.
    bool installsRealPack() const { return m_packKnown || !m_localMode; }
    Derived derive(bool installing) const;

    View view() const { return m_view; }
    bool instanceExists() const { return m_instanceExists; }
    bool microsoftSupported() const { return m_microsoftSupported; }

    // The real pack, once told.
    bool packKnown() const { return m_packKnown; }
    bool packVerified() const { return m_pack.verified; }
    bool packSyncing() const { return m_pack.syncing; }
    const QString& packVersion() const { return m_pack.version; }
    const QString& packStatus() const { return m_pack.status; }
    int packProgress() const { return m_pack.progress; }
    const QString& packUpdate() const { return m_pack.update; }

    // The Discord session, once told; the profile only when valid.
    bool discordKnown() const { return m_discordKnown; }
    bool discordConnected() const { return m_discordConnected; }
    bool discordBusy() const { return m_discordBusy; }
    const QJsonObject& profile() const { return m_profile; }
    const QString& discordStatus() const { return m_discordStatus; }

    MicrosoftSignIn microsoftMode() const { return m_microsoftMode; }
    bool microsoftConnected() const { return m_microsoftConnected; }
    const QString& microsoftName() const { return m_microsoftName; }
    const QString& microsoftMessage() const { return m_microsoftMessage; }

    bool gameBusy() const { return m_gameBusy; }
    bool joinOnPlay() const { return m_joinOnPlay; }
    bool codeVisible() const { return m_codeVisible; }

    // The local simulation; `localAccess` holds an Access.
    bool localMode() const { return m_localMode; }
    int localAccess() const { return m_local.access; }
    bool localInstalled() const { return m_local.installed; }
    bool localHistorical() const { return m_local.historical; }
    int localProgress() const { return m_localProgress; }
    // What the simulation keeps between starts.
    const QuillmereSimulatedState& simulated() const { return m_local; }

private:
    // The simulation back at its start; the local mode stays as it is.
    void clearSimulation();

    View m_view;
    bool m_instanceExists = false;
    bool m_microsoftSupported = false;

    bool m_packKnown = false;
    Pack m_pack;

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
    bool m_codeVisible = false;

    bool m_localMode = false;
    QuillmereSimulatedState m_local;
    int m_localProgress = 0;
};
