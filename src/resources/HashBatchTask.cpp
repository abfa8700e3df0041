/*
 * Hashes the whole list in one pool job that works on copies of the members, and takes the
 * collected hashes back in the completion callback, where the task ends.
 */
#include "HashBatchTask.h"

HashBatchTask::HashBatchTask(QStringList paths, Hashing::Algorithm algorithm, QList<FileFacts> unchanged)
    : Task(true), m_paths(std::move(paths)), m_algorithm(algorithm), m_unchanged(std::move(unchanged))
{}

void HashBatchTask::executeTask()
{
    setProgress(0, m_paths.size());
    m_work.start(
        [paths = m_paths, algorithm = m_algorithm, unchanged = m_unchanged](std::stop_token stop,
                                                                            PoolReporter& reporter) {
            QStringList results;
            results.reserve(paths.size());
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (stop.stop_requested())
                    break;
                // The facts may be fewer than the paths: with three paths and one entry, the files
                // at 1 and 2 are hashed unchecked.
                const bool changed = i < unchanged.size() && unchanged.at(i).changedOnDisk();
                // An empty string holds the place of a changed file, so results stay aligned with
                // paths.
                results.append(changed ? QString() : Hashing::hash(paths.at(i), algorithm, stop));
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
