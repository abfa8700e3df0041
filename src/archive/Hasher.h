#pragma once

#include <QString>

#include "archive/Hashing.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

namespace Hashing {

// Hashes one file on the work pool; the result is read after success.
class Hasher : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Hasher)
public:
    using Ptr = shared_qobject_ptr<Hasher>;

    Hasher(QString filePath, const QString& type);
    Hasher(QString filePath, Algorithm algorithm);

    QString result() const { return m_result; }

public Q_SLOTS:
    bool abort() override;

Q_SIGNALS:
    void resultsReady(QString hash);

protected:
    void executeTask() override;

private:
    QString m_path;
    Algorithm m_algorithm;
    QString m_result;
    PoolWork m_work{this};
};

Hasher::Ptr createHasher(const QString& filePath, const QString& type);

}  // namespace Hashing
