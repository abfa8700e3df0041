/*
 * Compares the larger of the instance's two memory settings with the free memory the reader
 * reports. Enough memory, or an unknown amount, succeeds silently; otherwise the LowMemWarning
 * setting decides between a log line and a question whose refusal fails the launch.
 */
#include "EnsureAvailableMemory.h"

#include <algorithm>

#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "platform/HardwareInfo.h"

EnsureAvailableMemory::EnsureAvailableMemory(LaunchTask* parent, MinecraftInstance* instance, MemoryReader readMemory)
    : LaunchStep(parent), m_instance(instance), m_readMemory(std::move(readMemory))
{
    // An empty std::function tests false, so a missing reader is replaced before executeTask()
    // calls it.
    if (!m_readMemory)
        m_readMemory = [] { return Memory{HardwareInfo::availableRamMiB(), HardwareInfo::totalRamMiB()}; };
}

void EnsureAvailableMemory::executeTask()
{
    const Memory memory = m_readMemory();
    // Nothing is known when the query failed.
    if (memory.freeMiB == 0) {
        emitSucceeded();
        return;
    }
    SettingsObject* settings = m_instance->settings();
    // Takes the larger value because the minimum may be set above the maximum.
    const quint64 allocation =
        std::max(settings->get("MinMemAlloc").toULongLong(), settings->get("MaxMemAlloc").toULongLong());
    // Leaves a tenth of slack: 4096 MiB asks for 3686.4, so 3687 MiB free passes and 3686 does
    // not.
    if (0.9 * double(allocation) <= double(memory.freeMiB)) {
        emitSucceeded();
        return;
    }
    const QString warning = tr("Not enough RAM available to launch this instance");
    // With the question turned off the shortage is only logged and the launch goes on.
    if (!settings->get("LowMemWarning").toBool()) {
        emit logLine(warning, MessageLevel::Warning);
        emitSucceeded();
        return;
    }
    const QString text = tr("There might not be enough free RAM to launch this instance with the current memory "
                            "settings.\n\nMaximum allocated: %1 MiB\nFree: %2 MiB (out of %3 MiB total)\n\nLaunch "
                            "anyway? This may cause slowdowns in the game and your system.")
                             .arg(allocation)
                             .arg(memory.freeMiB)
                             .arg(memory.totalMiB);
    if (!m_parent->host().launchWithLowMemory(tr("Low free memory"), text)) {
        emit logLine(warning, MessageLevel::Fatal);
        emitFailed(warning);
        return;
    }
    // Its folder may have gone while the question was open.
    if (m_instance->currentStatus() == BaseInstance::Gone) {
        emitFailed(LaunchTask::instanceWentText(m_instance->name()));
        return;
    }
    emit logLine(warning, MessageLevel::Warning);
    emitSucceeded();
}
