/*
 * Keeps the local simulation of the onboarding: the m_local fields stand for the Discord,
 * Microsoft, access and pack steps, and are loaded from stored JSON or from a table of ready-made
 * states. Loading starts with clearSimulation(), so nothing of the earlier state carries over
 * unless it is saved first. Scenario changes and a finished install end in commitLocalChange(),
 * which refreshes the page and then emits the new state.
 */
#include <QTimer>

#include "QuillmereHome.h"
#include "QuillmereSimulatedState.h"

namespace {
// One ready-made simulated state; `installed` -1 keeps the simulated pack as it was.
struct QuillmereHomeScenario
{
    const char* id;
    bool discord;
    bool microsoft;
    QuillmereHome::Access access;
    int installed;
    bool historical;
};

using HomeAccess = QuillmereHome::Access;
constexpr QuillmereHomeScenario quillmereHomeScenarios[] = {
    {"start", false, false, HomeAccess::None, 0, false},
    {"microsoft", true, false, HomeAccess::None, 0, false},
    {"apply", true, true, HomeAccess::None, 0, false},
    {"pending", true, true, HomeAccess::Pending, 0, false},
    {"pending-ready", true, true, HomeAccess::Pending, 1, false},
    {"sync", true, true, HomeAccess::Synchronizing, 1, false},
    {"accepted", true, true, HomeAccess::Granted, -1, true},
    {"ready", true, true, HomeAccess::Granted, 1, true},
    {"rejected", true, true, HomeAccess::Rejected, 1, false},
    {"revoked", true, true, HomeAccess::Revoked, 1, false},
};
}  // namespace

const QStringList& QuillmereHome::scenarioIds()
{
    static const QStringList ids = [] {
        QStringList made;
        for (const QuillmereHomeScenario& scenario : quillmereHomeScenarios)
            made.append(QString::fromLatin1(scenario.id));
        return made;
    }();
    return ids;
}

// Stops the install timer as well, since a late tick would raise the progress and in the end mark
// the pack installed in whatever state is loaded next.
void QuillmereHome::clearSimulation()
{
    m_installTimer->stop();
    m_localDiscord = false;
    m_localMicrosoft = false;
    m_localAccess = int(Access::None);
    m_localInstalled = false;
    m_localHistorical = false;
    m_localProgress = 0;
    m_codeVisible = false;
}

void QuillmereHome::setLocalMode(bool enabled, const QJsonObject& state)
{
    clearSimulation();
    m_localMode = enabled;
    if (enabled) {
        // With the mode off `state` is not read, and the fields stay as clearSimulation() left
        // them.
        const QuillmereSimulatedState stored = QuillmereSimulatedState::fromStored(state);
        m_localDiscord = stored.discord;
        m_localMicrosoft = stored.microsoft;
        m_localAccess = stored.access;
        m_localInstalled = stored.installed;
        m_localHistorical = stored.historical;
    }
    refresh();
}

QJsonObject QuillmereHome::localState() const
{
    return QuillmereSimulatedState{m_localDiscord, m_localMicrosoft, m_localAccess, m_localInstalled, m_localHistorical}
        .toStored();
}

void QuillmereHome::commitLocalChange()
{
    refresh();
    emit localStateChanged(localState());
}

void QuillmereHome::setLocalScenario(const QString& id)
{
    if (!m_localMode)
        return;
    for (const QuillmereHomeScenario& scenario : quillmereHomeScenarios) {
        if (id != QLatin1String(scenario.id))
            continue;
        // Read before clearSimulation() resets it: "accepted" (-1) keeps an installed pack
        // installed, while 0 and 1 set the value outright.
        const bool installed = m_localInstalled;
        clearSimulation();
        m_localDiscord = scenario.discord;
        m_localMicrosoft = scenario.microsoft;
        m_localAccess = int(scenario.access);
        m_localInstalled = scenario.installed < 0 ? installed : scenario.installed == 1;
        m_localHistorical = scenario.historical;
        commitLocalChange();
        return;
    }
}

void QuillmereHome::installTick()
{
    // From 0, nineteen ticks bring the progress to 95 and only refresh; the twentieth sets 100,
    // stops the timer and commits the installed pack.
    if (m_localProgress < 95) {
        m_localProgress += 5;
        refresh();
        return;
    }
    m_localProgress = 100;
    m_installTimer->stop();
    m_localInstalled = true;
    commitLocalChange();
}
