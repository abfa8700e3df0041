#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include "archive/Hashing.h"
#include "tasks/Task.h"

namespace Hashing {

// Hashes one file on the global thread pool; the result is read after success.
class Hasher : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Hasher)
public:
    using Ptr = shared_qobject_ptr<Hasher>;

    Hasher(QString filePath, const QString& type);
    Hasher(QString filePath, Algorithm algorithm);
    ~Hasher() override;

    QString result() const { return m_result; }

public Q_SLOTS:
    bool abort() override;

Q_SIGNALS:
    void resultsReady(QString hash);

protected:
    void executeTask() override;

private:
    void completed();

    QString m_path;
    Algorithm m_algorithm;
    QString m_result;
    QFuture<QString> m_future;
    QFutureWatcher<QString> m_watcher;
};

Hasher::Ptr createHasher(const QString& filePath, const QString& type);

}  // namespace Hashing
