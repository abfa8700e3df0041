#include "QuillmereOnboarding.h"

QuillmereOnboarding::Access QuillmereOnboarding::accessOf(const QJsonObject& profile)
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

QString QuillmereOnboarding::accessStatus() const
{
    return profile.value("access").toObject().value("status").toString();
}

int QuillmereOnboarding::activeStep() const
{
    if (discordKnown) {
        if (!discordConnected)
            return 1;
        if (accessStatus() == "granted")
            return microsoftConnected ? 5 : 2;
        return 3;
    }
    if (localMode && localDiscord) {
        const bool microsoftDone = microsoftMode == MicrosoftSignIn::Unavailable ? localMicrosoft : microsoftConnected;
        if (!microsoftDone)
            return 2;
        if (localAccess == int(Access::Granted))
            return codeVisible ? 4 : 5;
        return 3;
    }
    return 1;
}

bool QuillmereOnboarding::communityUnlocked(bool installing) const
{
    if (view == View::Setup)
        return false;
    if (discordKnown)
        return discordConnected && accessStatus() == "granted";
    if (!localMode || view == View::Dashboard)
        return false;
    const bool packReady = packKnown ? packVerified : localInstalled;
    return localDiscord && localMicrosoft && localAccess == int(Access::Granted) && packReady &&
           !(packKnown ? packSyncing : installing);
}

bool QuillmereOnboarding::canPlayMinecraft(bool setupPending) const
{
    if (setupPending)
        return false;
    return microsoftConnected && instanceExists && packKnown && packVerified && !packSyncing && !gameBusy;
}

bool QuillmereOnboarding::canLaunchGame(bool setupPending) const
{
    if (!canPlayMinecraft(setupPending) || !discordKnown || !discordConnected || discordBusy)
        return false;
    const QString name = profile.value("user").toObject().value("minecraft_username").toString();
    return !name.isEmpty() && name.compare(microsoftName, Qt::CaseInsensitive) == 0 && accessStatus() == "granted";
}

bool QuillmereOnboarding::simulatedFlowComplete() const
{
    const bool packReady = packKnown ? packVerified && !packSyncing : localInstalled;
    return microsoftMode == MicrosoftSignIn::Unavailable && !discordKnown && !gameBusy && localMode && localDiscord &&
           localMicrosoft && localAccess == int(Access::Granted) && packReady;
}

QuillmereOnboarding::Derived QuillmereOnboarding::derive(bool installing) const
{
    Derived d;
    d.access = discordKnown ? accessOf(profile) : Access(localAccess);
    d.discordReady = discordKnown ? discordConnected : localMode && localDiscord;
    if (microsoftMode != MicrosoftSignIn::Unavailable)
        d.microsoftReady = microsoftConnected;
    else
        d.microsoftReady = !discordKnown && localMode && localMicrosoft;
    d.accessGranted = (discordKnown ? discordConnected : localMode) && d.access == Access::Granted;
    d.packReady = packKnown ? packVerified : localMode && localInstalled;
    d.setupComplete = d.discordReady && d.microsoftReady && d.accessGranted && d.packReady;
    d.packBusy = packKnown ? packSyncing : installing;
    d.step = activeStep();
    d.accessWaiting = (discordKnown || localMode) && (d.access == Access::Pending || d.access == Access::Synchronizing);
    return d;
}

void QuillmereOnboarding::clearSimulation()
{
    localDiscord = false;
    localMicrosoft = false;
    localAccess = int(Access::None);
    localInstalled = false;
    localHistorical = false;
    localProgress = 0;
    codeVisible = false;
}
