#include "LocalModParseTask.h"

#include <QDebug>

#include "resources/Mod.h"
#include "resources/ModUtils.h"

LocalModParseTask::LocalModParseTask(int ticket, ResourceType kind, const QFileInfo& file)
    : Task(false), m_ticket(ticket), m_kind(kind), m_file(file)
{}

bool LocalModParseTask::abort()
{
    m_aborted.exchange(true);
    return true;
}

void LocalModParseTask::executeTask()
{
    m_work.start(
        [file = m_file](std::stop_token, PoolReporter&) {
            // The kind comes from the file as it is now, not from when the task was made.
            Mod mod(file);
            ModUtils::process(mod, ModUtils::ProcessingLevel::Complete);
            return mod.details();
        },
        [this](PoolOutcome<ModDetails> outcome) {
            // Not even a reading that threw is a failure: the mod just has no details.
            if (outcome.end == PoolEnd::Threw)
                qWarning() << "Reading the mod" << m_file.filePath() << "failed:" << outcome.error;
            m_result->details = std::move(outcome.value);
            if (m_aborted.load() || outcome.end == PoolEnd::Stopped)
                emitAborted();
            else
                emitSucceeded();
        });
}
