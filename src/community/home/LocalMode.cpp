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

void QuillmereHome::clearSimulation()
{
    m_installTimer->stop();
    m_onboarding.clearSimulation();
}

void QuillmereHome::setLocalMode(bool enabled, const QJsonObject& state)
{
    clearSimulation();
    m_onboarding.localMode = enabled;
    if (enabled) {
        const QuillmereSimulatedState stored = QuillmereSimulatedState::fromStored(state);
        m_onboarding.localDiscord = stored.discord;
        m_onboarding.localMicrosoft = stored.microsoft;
        m_onboarding.localAccess = stored.access;
        m_onboarding.localInstalled = stored.installed;
        m_onboarding.localHistorical = stored.historical;
    }
    refresh();
}

QJsonObject QuillmereHome::localState() const
{
    return QuillmereSimulatedState{m_onboarding.localDiscord, m_onboarding.localMicrosoft, m_onboarding.localAccess,
                                   m_onboarding.localInstalled, m_onboarding.localHistorical}
        .toStored();
}

void QuillmereHome::commitLocalChange()
{
    refresh();
    emit localStateChanged(localState());
}

void QuillmereHome::setLocalScenario(const QString& id)
{
    if (!m_onboarding.localMode)
        return;
    for (const QuillmereHomeScenario& scenario : quillmereHomeScenarios) {
        if (id != QLatin1String(scenario.id))
            continue;
        const bool installed = m_onboarding.localInstalled;
        clearSimulation();
        m_onboarding.localDiscord = scenario.discord;
        m_onboarding.localMicrosoft = scenario.microsoft;
        m_onboarding.localAccess = int(scenario.access);
        m_onboarding.localInstalled = scenario.installed < 0 ? installed : scenario.installed == 1;
        m_onboarding.localHistorical = scenario.historical;
        commitLocalChange();
        return;
    }
}

void QuillmereHome::installTick()
{
    if (m_onboarding.localProgress < 95) {
        m_onboarding.localProgress += 5;
        refresh();
        return;
    }
    m_onboarding.localProgress = 100;
    m_installTimer->stop();
    m_onboarding.localInstalled = true;
    commitLocalChange();
}
