#include "HashBatchTask.h"

HashBatchTask::HashBatchTask(QStringList paths, Hashing::Algorithm algorithm)
    : Task(true), m_paths(std::move(paths)), m_algorithm(algorithm)
{}

void HashBatchTask::executeTask()
{
    setProgress(0, m_paths.size());
    m_work.start(
        [paths = m_paths, algorithm = m_algorithm](std::stop_token stop, PoolReporter& reporter) {
            QStringList results;
            results.reserve(paths.size());
            for (const QString& path : paths) {
                if (stop.stop_requested())
                    break;
                results.append(Hashing::hash(path, algorithm));
                reporter.advanceProgress();
            }
            return results;
        },
        [this](PoolOutcome<QStringList> outcome) {
            if (m_work.endStoppedOrThrown(outcome))
                return;
            m_results = std::move(outcome.value);
            emitSucceeded();
        });
}

bool HashBatchTask::abort()
{
    return m_work.requestStop();
}
