#pragma once

#include <QString>
#include <atomic>
#include <functional>

#include "resources/Resource.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// The parse task of one pack of a folder model: its reader runs on the pool with copies of the file's path and
// kind and touches no pack; what it read is handed to the pack through the pack's setters on this task's thread.
// The task keeps the pack alive, and an aborted task (the model dropped or replaced the pack) discards its read.
class PackParseTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackParseTask)
public:
    struct Reading
    {
        bool read = false;
        // Applies the read to the pack; run on the task's thread.
        std::function<void(Resource&)> apply;
    };
    using Reader = std::function<Reading()>;

    int token() const { return m_ticket; }
    Resource::Ptr resource() const { return m_resource; }

    bool canAbort() const override { return true; }
    // Looked at once the reading is done.
    bool abort() override;

protected:
    PackParseTask(int ticket, Resource::Ptr resource, QString failure, Reader reader);
    void executeTask() override;

private:
    const int m_ticket;
    const Resource::Ptr m_resource;
    const QString m_failure;
    const Reader m_reader;
    std::atomic<bool> m_aborted = false;
    // The reading runs a copy of the reader; a task that goes leaves it to end alone.
    PoolWork m_work{this};
};
