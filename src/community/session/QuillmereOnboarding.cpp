/*
 * Keeps what the launcher reports about the pack, Microsoft and Discord, next to a local
 * simulation of the same journey, and derives from them the current step and what the player may
 * do. The setters only store; each question is answered afresh from the stored fields. Once a real
 * Discord or pack state has been told, it outranks its simulated counterpart, and nothing here
 * makes it unknown again. The real launch checks never read the simulation.
 */
#include "QuillmereOnboarding.h"

#include "community/session/QuillmereSession.h"

namespace {
// One ready-made simulated state; `installed` -1 keeps the simulated pack as it was.
struct OnboardingScenario
{
    const char* id;
    bool discord;
    bool microsoft;
    QuillmereOnboarding::Access access;
    int installed;
    bool historical;
};

using ScenarioAccess = QuillmereOnboarding::Access;
// The order here is the order scenarioIds returns. "accepted" is the one row that keeps the pack
// as it was, so it can lead to either an installed or a missing pack.
constexpr OnboardingScenario onboardingScenarios[] = {
    {"start", false, false, ScenarioAccess::None, 0, false},
    {"microsoft", true, false, ScenarioAccess::None, 0, false},
    {"apply", true, true, ScenarioAccess::None, 0, false},
    {"pending", true, true, ScenarioAccess::Pending, 0, false},
    {"pending-ready", true, true, ScenarioAccess::Pending, 1, false},
    {"sync", true, true, ScenarioAccess::Synchronizing, 1, false},
    {"accepted", true, true, ScenarioAccess::Granted, -1, true},
    {"ready", true, true, ScenarioAccess::Granted, 1, true},
    {"rejected", true, true, ScenarioAccess::Rejected, 1, false},
    {"revoked", true, true, ScenarioAccess::Revoked, 1, false},
};

// In percent. From 0, nineteen calls reach 95 and the twentieth sets 100 and marks the pack
// installed.
constexpr int localInstallStep = 5;
}  // namespace

// A missing profile, a missing status and an unknown word all end as None, since absent JSON
// values read as empty.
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

const QStringList& QuillmereOnboarding::scenarioIds()
{
    static const QStringList ids = [] {
        QStringList made;
        for (const OnboardingScenario& scenario : onboardingScenarios)
            made.append(QString::fromLatin1(scenario.id));
        return made;
    }();
    return ids;
}

void QuillmereOnboarding::setHostState(bool instanceExists, bool microsoftSupported)
{
    m_instanceExists = instanceExists;
    m_microsoftSupported = microsoftSupported;
}

void QuillmereOnboarding::setPackState(const Pack& pack)
{
    // Set by the first report, even one of an unverified pack; from then on the simulated install
    // no longer counts as the pack being ready.
    m_packKnown = true;
    m_pack = pack;
}

void QuillmereOnboarding::setMicrosoftState(MicrosoftSignIn mode,
                                            bool connected,
                                            const QString& profileName,
                                            const QString& message)
{
    m_microsoftMode = mode;
    // Name and message are stored as given even when the connection is forced to false.
    m_microsoftConnected = mode != MicrosoftSignIn::Unavailable && connected;
    m_microsoftName = profileName;
    m_microsoftMessage = message;
}

void QuillmereOnboarding::setDiscordState(bool connected, bool busy, const QJsonObject& profile, const QString& status)
{
    // Known does not mean connected: a report of a signed-out session also ends the simulated
    // steps and sends the player to step 1.
    m_discordKnown = true;
    m_discordConnected = connected;
    m_discordBusy = busy;
    // An invalid profile is replaced by an empty one, so its status reads as empty and grants
    // nothing.
    m_profile = QuillmereSession::validProfile(profile) ? profile : QJsonObject();
    m_discordStatus = status;
    m_codeVisible = false;
}

void QuillmereOnboarding::setLocalMode(bool enabled, const QuillmereSimulatedState& state)
{
    // Runs when disabling too, so no simulated progress survives a switch. It must come before the
    // copy below, which it would otherwise wipe.
    clearSimulation();
    m_localMode = enabled;
    if (enabled)
        m_local = state;
}

bool QuillmereOnboarding::applyScenario(const QString& id)
{
    if (!m_localMode)
        return false;
    for (const OnboardingScenario& scenario : onboardingScenarios) {
        if (id != QLatin1String(scenario.id))
            continue;
        // Saved first because clearSimulation resets it, and a scenario with -1 needs it back.
        const bool installed = m_local.installed;
        clearSimulation();
        m_local.discord = scenario.discord;
        m_local.microsoft = scenario.microsoft;
        m_local.access = int(scenario.access);
        m_local.installed = scenario.installed < 0 ? installed : scenario.installed == 1;
        m_local.historical = scenario.historical;
        return true;
    }
    return false;
}

bool QuillmereOnboarding::applyLocally()
{
    // Rejected and revoked count as sent too, so neither can apply again without the simulation
    // being reset or changed.
    if (m_local.access != int(Access::None))
        return false;
    m_local.access = int(Access::Pending);
    return true;
}

bool QuillmereOnboarding::advanceLocalInstall()
{
    if (m_localProgress < 100 - localInstallStep) {
        m_localProgress += localInstallStep;
        return false;
    }
    m_localProgress = 100;
    m_local.installed = true;
    return true;
}

QString QuillmereOnboarding::accessStatus() const
{
    return m_profile.value("access").toObject().value("status").toString();
}

int QuillmereOnboarding::activeStep() const
{
    // With a real session, access is weighed before Microsoft: a pending player is at step 3 even
    // without a Microsoft account, and a granted one without it goes to step 2. Step 4 occurs only
    // in the simulation.
    if (m_discordKnown) {
        if (!m_discordConnected)
            return 1;
        if (accessStatus() == "granted")
            return m_microsoftConnected ? 5 : 2;
        return 3;
    }
    if (m_localMode && m_local.discord) {
        // The simulation asks for Microsoft first, before the application. A usable sign-in
        // decides with its real state; the simulated flag counts only when there is none.
        const bool microsoftDone =
            m_microsoftMode == MicrosoftSignIn::Unavailable ? m_local.microsoft : m_microsoftConnected;
        if (!microsoftDone)
            return 2;
        if (m_local.access == int(Access::Granted))
            return m_codeVisible ? 4 : 5;
        return 3;
    }
    return 1;
}

bool QuillmereOnboarding::communityUnlocked(bool installing) const
{
    if (m_view == View::Setup)
        return false;
    // A real session unlocks the community whatever the pack's state; the pack matters only in the
    // simulated case below.
    if (m_discordKnown)
        return m_discordConnected && accessStatus() == "granted";
    // The dashboard shows no simulated community, so only the standalone view gets past this line.
    if (!m_localMode || m_view == View::Dashboard)
        return false;
    const bool packReady = m_packKnown ? m_pack.verified : m_local.installed;
    return m_local.discord && m_local.microsoft && m_local.access == int(Access::Granted) && packReady &&
           !(m_packKnown ? m_pack.syncing : installing);
}

bool QuillmereOnboarding::canPlayMinecraft(bool setupPending) const
{
    if (setupPending)
        return false;
    // Discord plays no part here; canLaunchGame adds that on top. An unknown pack blocks play just
    // as an unverified one does.
    return m_microsoftConnected && m_instanceExists && m_packKnown && m_pack.verified && !m_pack.syncing && !m_gameBusy;
}

bool QuillmereOnboarding::canLaunchGame(bool setupPending) const
{
    if (!canPlayMinecraft(setupPending) || !m_discordKnown || !m_discordConnected || m_discordBusy)
        return false;
    const QString name = m_profile.value("user").toObject().value("minecraft_username").toString();
    // The empty test matters: two empty names would compare equal and pass for a linked account.
    // Case is ignored, so Steve matches steve.
    return !name.isEmpty() && name.compare(m_microsoftName, Qt::CaseInsensitive) == 0 && accessStatus() == "granted";
}

bool QuillmereOnboarding::simulatedFlowComplete() const
{
    const bool packReady = m_packKnown ? m_pack.verified && !m_pack.syncing : m_local.installed;
    // Any usable Microsoft sign-in or known Discord session makes this false, since the flow would
    // no longer be simulated alone.
    return m_microsoftMode == MicrosoftSignIn::Unavailable && !m_discordKnown && !m_gameBusy && m_localMode &&
           m_local.discord && m_local.microsoft && m_local.access == int(Access::Granted) && packReady;
}

bool QuillmereOnboarding::canCopyCode() const
{
    return !m_discordKnown && m_localMode && m_local.access == int(Access::Granted) && m_codeVisible;
}

QuillmereOnboarding::Derived QuillmereOnboarding::derive(bool installing) const
{
    Derived d;
    d.access = m_discordKnown ? accessOf(m_profile) : Access(m_local.access);
    d.discordReady = m_discordKnown ? m_discordConnected : m_localMode && m_local.discord;
    // Unlike in activeStep, a known Discord session also rules out the simulated Microsoft
    // account, so real and simulated sign-ins never add up to a complete setup.
    if (m_microsoftMode != MicrosoftSignIn::Unavailable)
        d.microsoftReady = m_microsoftConnected;
    else
        d.microsoftReady = !m_discordKnown && m_localMode && m_local.microsoft;
    // A granted status left in the profile of a disconnected session does not count, although
    // `access` still shows it.
    d.accessGranted = (m_discordKnown ? m_discordConnected : m_localMode) && d.access == Access::Granted;
    d.packReady = m_packKnown ? m_pack.verified : m_localMode && m_local.installed;
    // Leaves out packBusy: a verified pack that is syncing still counts as complete, and callers
    // weigh the two separately.
    d.setupComplete = d.discordReady && d.microsoftReady && d.accessGranted && d.packReady;
    d.packBusy = m_packKnown ? m_pack.syncing : installing;
    d.step = activeStep();
    d.accessWaiting =
        (m_discordKnown || m_localMode) && (d.access == Access::Pending || d.access == Access::Synchronizing);
    return d;
}

void QuillmereOnboarding::clearSimulation()
{
    m_local = {};
    m_localProgress = 0;
    m_codeVisible = false;
}
