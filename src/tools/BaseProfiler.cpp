#include "BaseProfiler.h"

#include <utility>

#include "tasks/ProcessRetirement.h"

namespace {
// A profiler is a program with a window of its own: it is given this long to close before it is killed.
constexpr int killAfterMs = 5000;
}  // namespace

BaseProfiler::~BaseProfiler()
{
    if (!m_profilerProcess)
        return;
    m_profilerProcess->disconnect(this);
    ProcessRetirement::retire(m_profilerProcess, killAfterMs);
}

void BaseProfiler::beginProfiling(LaunchTask* process)
{
    beginProfilingImpl(process);
}

void BaseProfiler::abortProfiling()
{
    abortProfilingImpl();
}

void BaseProfiler::abortProfilingImpl()
{
    if (!m_profilerProcess)
        return;
    // Its finished signal must not report the abort a second time.
    m_profilerProcess->disconnect(this);
    ProcessRetirement::retire(std::exchange(m_profilerProcess, nullptr), killAfterMs);
    emit abortLaunch(tr("Profiler aborted"));
}

void BaseProfiler::startProfilerProcess(const QString& program,
                                        const QStringList& arguments,
                                        const QString& readyMessage)
{
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    // Nobody reads what a profiler prints; kept, it would grow in the process's buffer for as long as it runs.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::started, this, [this, readyMessage] { emit readyToLaunch(readyMessage); });
    connect(process, &QProcess::finished, this, [this, process](int, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            emit abortLaunch(tr("Profiler aborted"));
        if (m_profilerProcess == process)
            ProcessRetirement::retire(std::exchange(m_profilerProcess, nullptr));
    });
    // A program that cannot start sends neither started nor finished; the launch would wait for ever.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qWarning() << "Profiler" << process->program() << "could not start:" << process->errorString();
        if (m_profilerProcess == process)
            ProcessRetirement::retire(std::exchange(m_profilerProcess, nullptr));
        emit abortLaunch(tr("Profiler startup failed!"));
    });
    m_profilerProcess = process;
    process->start(QIODevice::ReadWrite);
}
