/*
 * Runs a file hash on the work pool and turns its outcome into the task's signals. The pool's
 * lambda holds its own copies of path and algorithm, so it reads no member while it runs.
 */
#include "Hasher.h"

namespace Hashing {

Hasher::Hasher(QString filePath, const QString& type) : Hasher(std::move(filePath), algorithmFromString(type)) {}

Hasher::Hasher(QString filePath, Algorithm algorithm) : Task(true), m_path(std::move(filePath)), m_algorithm(algorithm)
{}

void Hasher::executeTask()
{
    m_work.start([path = m_path, algorithm = m_algorithm](std::stop_token stop,
                                                          PoolReporter&) { return hash(path, algorithm, stop); },
                 [this](PoolOutcome<QString> outcome) {
                     if (m_work.endStoppedOrThrown(outcome))
                         return;
                     m_result = outcome.value;
                     // An unreadable path and an unrecognised type name both arrive here as an
                     // empty string, so both fail alike.
                     if (m_result.isEmpty()) {
                         emitFailed("Empty hash!");
                         return;
                     }
                     emit resultsReady(m_result);
                     emitSucceeded();
                 });
}

bool Hasher::abort()
{
    return m_work.requestStop();
}

Hasher::Ptr createHasher(const QString& filePath, const QString& type)
{
    return makeShared<Hasher>(filePath, type);
}

}  // namespace Hashing
