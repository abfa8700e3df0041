#include "PrintInstanceInfo.h"

#include <QSysInfo>
#include <QThreadPool>

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"
#include "platform/HardwareInfo.h"

namespace {
QStringList describeMachine()
{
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
}  // namespace

PrintInstanceInfo::PrintInstanceInfo(LaunchTask* parent,
                                     std::shared_ptr<AuthSession> session,
                                     std::shared_ptr<MinecraftTarget> target)
    : LaunchStep(parent)
    , m_session(std::move(session))
    , m_target(std::move(target))
    , m_machine(QThreadPool::globalInstance(), describeMachine)
{}

void PrintInstanceInfo::executeTask()
{
    emit logLines(m_machine.get(), MessageLevel::Launcher);
    emit logLines(m_parent->instance()->verboseDescription(m_session, m_target), MessageLevel::Launcher);
    emitSucceeded();
}
