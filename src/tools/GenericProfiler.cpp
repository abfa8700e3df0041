#include "GenericProfiler.h"

#include "launch/LaunchTask.h"

void GenericProfiler::beginProfilingImpl(LaunchTask* process)
{
    emit readyToLaunch(tr("Started process: %1").arg(process->pid()));
}

BaseExternalTool* GenericProfilerFactory::createTool(BaseInstance* instance, QObject* parent)
{
    return new GenericProfiler(m_globalSettings, instance, parent);
}
