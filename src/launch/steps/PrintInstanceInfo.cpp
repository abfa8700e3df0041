#include "PrintInstanceInfo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"
#include "platform/HardwareInfo.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

namespace {
QStringList describeMachine()
{
    // The graphics adapters' names come from a table of over a megabyte.
    MainThreadCheck::warnIfMain("machine description");
    QStringList machine{""};
    machine << "OS: " + QString("%1 | %2 | %3")
                            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
    machine << "CPU: " + HardwareInfo::cpuInfo();
    machine << QString("RAM: %1 MiB (available: %2 MiB)")
                   .arg(HardwareInfo::totalRamMiB())
                   .arg(HardwareInfo::availableRamMiB());
    machine << HardwareInfo::gpuInfo();
    machine << "";
    return machine;
}

// One thread of its own: a launch waits for it, and must not wait behind a work pool busy with an install.
QThreadPool* machineReader()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
}
}  // namespace

PrintInstanceInfo::PrintInstanceInfo(LaunchTask* parent,
                                     std::shared_ptr<AuthSession> session,
                                     std::shared_ptr<MinecraftTarget> target)
    : LaunchStep(parent), m_session(std::move(session)), m_target(std::move(target))
{
    // Handed back through the application, which outlives the step; an answer for a step that went is dropped.
    PoolHandOff::start(machineReader(), QCoreApplication::instance(),
                       [self = QPointer<PrintInstanceInfo>(this)]() -> std::function<void()> {
                           QStringList machine = describeMachine();
                           return [self, machine = std::move(machine)] {
                               if (self)
                                   self->machineRead(machine);
                           };
                       });
}

void PrintInstanceInfo::executeTask()
{
    m_executing = true;
    if (m_machine)
        writeDescription();
}

void PrintInstanceInfo::machineRead(const QStringList& machine)
{
    m_machine = machine;
    if (m_executing && isRunning())
        writeDescription();
}

void PrintInstanceInfo::writeDescription()
{
    emit logLines(*m_machine, MessageLevel::Launcher);
    emit logLines(m_parent->instance()->verboseDescription(m_session, m_target), MessageLevel::Launcher);
    emitSucceeded();
}
