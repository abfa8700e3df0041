/*
 * Drives the simulated setup: player changes pass through commitLocalChange(), which redraws
 * before it emits the state, while setLocalMode() loads a state without emitting it.
 */
#include <QTimer>

#include "QuillmereHome.h"
#include "community/session/QuillmereSimulatedState.h"

void QuillmereHome::setLocalMode(bool enabled, const QJsonObject& state)
{
    m_installTimer->stop();
    m_onboarding.setLocalMode(enabled, QuillmereSimulatedState::fromStored(state));
    refresh();
}

QJsonObject QuillmereHome::localState() const
{
    return m_onboarding.simulated().toStored();
}

void QuillmereHome::commitLocalChange()
{
    refresh();
    emit localStateChanged(localState());
}

void QuillmereHome::setLocalScenario(const QString& id)
{
    if (!m_onboarding.applyScenario(id))
        return;
    m_installTimer->stop();
    commitLocalChange();
}

void QuillmereHome::installTick()
{
    // False means the install goes on: such ticks redraw but do not emit localStateChanged.
    if (!m_onboarding.advanceLocalInstall()) {
        refresh();
        return;
    }
    m_installTimer->stop();
    commitLocalChange();
}
