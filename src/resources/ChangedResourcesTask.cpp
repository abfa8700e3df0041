/*
 * Collects the file facts of the gathered resources on the thread that runs the task, has the pool
 * compare them with the disk, and turns the flags that come back into a list of resources.
 */
#include "ChangedResourcesTask.h"

#include "filesystem/FileFacts.h"
#include "resources/Resource.h"

ChangedResourcesTask::ChangedResourcesTask(Gather gather) : Task(false), m_gather(std::move(gather)) {}

void ChangedResourcesTask::executeTask()
{
    m_asked = m_gather();
    m_changed.clear();
    // The pool works on these copies alone and never touches a Resource.
    QList<FileFacts> files;
    files.reserve(m_asked.size());
    for (const Resource* resource : std::as_const(m_asked))
        files.append(resource->fileFacts());
    m_work.start([files = std::move(files)](std::stop_token stop, PoolReporter&) { return changedOnDisk(files, stop); },
                 [this](PoolOutcome<QList<bool>> outcome) {
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     // Flag i answers for m_asked[i]: flags false, true, false leave just the
                     // second resource in m_changed.
                     for (qsizetype i = 0; i < outcome.value.size(); ++i) {
                         if (outcome.value.at(i))
                             m_changed.append(m_asked.at(i));
                     }
                     emitSucceeded();
                 });
}

bool ChangedResourcesTask::abort()
{
    return m_work.requestStop();
}
