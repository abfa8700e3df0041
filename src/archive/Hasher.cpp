#include "Hasher.h"

#include <QThreadPool>
#include <QtConcurrent>

namespace Hashing {

Hasher::Hasher(QString filePath, const QString& type) : Hasher(std::move(filePath), algorithmFromString(type)) {}

Hasher::Hasher(QString filePath, Algorithm algorithm) : Task(true), m_path(std::move(filePath)), m_algorithm(algorithm)
{
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this, &Hasher::completed);
}

Hasher::~Hasher()
{
    m_watcher.disconnect();
}

void Hasher::executeTask()
{
    m_future = QtConcurrent::run(QThreadPool::globalInstance(),
                                 [path = m_path, algorithm = m_algorithm] { return hash(path, algorithm); });
    m_watcher.setFuture(m_future);
}

void Hasher::completed()
{
    if (m_future.isCanceled()) {
        emitAborted();
        return;
    }
    m_result = m_future.result();
    if (m_result.isEmpty()) {
        emitFailed("Empty hash!");
        return;
    }
    emit resultsReady(m_result);
    emitSucceeded();
}

bool Hasher::abort()
{
    if (m_future.isRunning()) {
        m_future.cancel();
        return true;
    }
    return false;
}

Hasher::Ptr createHasher(const QString& filePath, const QString& type)
{
    return makeShared<Hasher>(filePath, type);
}

}  // namespace Hashing
