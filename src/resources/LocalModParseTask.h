#pragma once

#include <QFileInfo>
#include <atomic>
#include <memory>

#include "resources/ModDetails.h"
#include "resources/Resource.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// Reads one mod's descriptors on the pool, into a fresh mod of its own, and hands the details over through the
// shared result. A file that is no mod ends as a success with empty details; the folder model decides from them.
class LocalModParseTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalModParseTask)
public:
    struct Result
    {
        ModDetails details;
    };
    using ResultPtr = std::shared_ptr<Result>;

    LocalModParseTask(int ticket, ResourceType kind, const QFileInfo& file);

    int token() const { return m_ticket; }
    ResourceType kind() const { return m_kind; }
    ResultPtr result() const { return m_result; }

    bool canAbort() const override { return true; }
    // Looked at once the reading is done; the result is filled all the same.
    bool abort() override;

protected:
    void executeTask() override;

private:
    const int m_ticket;
    const ResourceType m_kind;
    const QFileInfo m_file;
    const ResultPtr m_result = std::make_shared<Result>();
    std::atomic<bool> m_aborted = false;
    // The reading holds its own copy of the path; a task that goes leaves it to end alone.
    PoolWork m_work{this};
};
