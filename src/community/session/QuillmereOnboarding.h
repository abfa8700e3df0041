#pragma once

#include <QJsonObject>
#include <QString>

// Where the player stands in the community onboarding (Discord, Microsoft, the application, the optional
// character code, the pack) and what that allows. The home page pushes the states it is told into it and shows
// what it derives. Without a Discord session the steps may run as a local simulation.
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

    static Access accessOf(const QJsonObject& profile);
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
    Derived derive(bool installing) const;
    // The simulation back at its start; the local mode stays as it is.
    void clearSimulation();

    View view = View::Standalone;
    bool instanceExists = false;
    bool microsoftSupported = false;

    // The real pack, once told.
    bool packKnown = false;
    bool packVerified = false;
    bool packSyncing = false;
    QString packVersion;
    QString packStatus;
    int packProgress = -1;
    QString packUpdate;

    // The Discord session, once told; the profile only when valid.
    bool discordKnown = false;
    bool discordConnected = false;
    bool discordBusy = false;
    QJsonObject profile;
    QString discordStatus;

    MicrosoftSignIn microsoftMode = MicrosoftSignIn::Unavailable;
    bool microsoftConnected = false;
    QString microsoftName;
    QString microsoftMessage;

    bool gameBusy = false;
    bool joinOnPlay = false;
    bool codeVisible = false;

    // The local simulation; `localAccess` holds an Access.
    bool localMode = false;
    bool localDiscord = false;
    bool localMicrosoft = false;
    int localAccess = 0;
    bool localInstalled = false;
    bool localHistorical = false;
    int localProgress = 0;
};
