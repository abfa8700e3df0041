#pragma once

#include <QString>
#include <QStringList>

#include "archive/Hashing.h"
#include "filesystem/FileFacts.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// Hashes a list of files one after the other on the thread pool. A few of these side by side keep every core
// busy while the event loop hears once per list instead of once per file, which for thousands of small files
// costs more than the hashing.
class HashBatchTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HashBatchTask)
public:
    // `unchanged`, when given, holds per path what the file was when it was read: one that went or changed since is
    // not hashed.
    HashBatchTask(QStringList paths, Hashing::Algorithm algorithm, QList<FileFacts> unchanged = {});

    // After success: one per path, in order; empty where the file could not be hashed or changed.
    const QStringList& results() const { return m_results; }

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    QStringList m_paths;
    Hashing::Algorithm m_algorithm;
    QList<FileFacts> m_unchanged;
    QStringList m_results;
    PoolWork m_work{this};
};
