/*
 * Runs the stored reader on the pool, then applies its result to the pack and ends the task from
 * the completion callback.
 */
#include "PackParseTask.h"

PackParseTask::PackParseTask(int ticket, Resource::Ptr resource, QString failure, Reader reader)
    : Task(false)
    , m_ticket(ticket)
    , m_resource(std::move(resource))
    , m_failure(std::move(failure))
    , m_reader(std::move(reader))
{}

bool PackParseTask::abort()
{
    // Only sets a flag; the reader is not interrupted, and the flag takes effect when its result
    // arrives.
    m_aborted.store(true);
    return true;
}

void PackParseTask::executeTask()
{
    m_work.start([reader = m_reader](std::stop_token, PoolReporter&) { return reader(); },
                 [this](PoolOutcome<Reading> outcome) {
                     if (outcome.end == PoolEnd::Threw) {
                         emitFailed(outcome.error);
                         return;
                     }
                     const bool aborted = m_aborted.load() || outcome.end == PoolEnd::Stopped;
                     // Applied before the task's end is signalled, so listeners find the pack
                     // already updated. A failed read is reported as a failure even if aborted.
                     if (!aborted && outcome.value.apply)
                         outcome.value.apply(*m_resource);
                     if (!outcome.value.read)
                         emitFailed(m_failure);
                     else if (aborted)
                         emitAborted();
                     else
                         emitSucceeded();
                 });
}
