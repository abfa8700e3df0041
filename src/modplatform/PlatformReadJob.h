#pragma once

#include <functional>

#include "net/NetJob.h"
#include "tasks/PoolWork.h"

// A platform request whose reply is read on the thread pool once every transfer succeeded, so a long reply
// does not hold the event loop; what was read reaches the caller on the job's thread before the job
// reports success. An abort while reading ends the job aborted, without delivering.
class PlatformReadJob final : public NetJob
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformReadJob)
public:
    PlatformReadJob(const QString& name, const Net::Context& net);
    ~PlatformReadJob() override;

    // `read` runs on the pool and must touch nothing the job's thread uses meanwhile; `deliver` runs
    // afterwards on the job's thread.
    void setReader(std::function<void()> read, std::function<void()> deliver);

public Q_SLOTS:
    bool abort() override;

protected:
    void emitSucceeded() override;

private:
    std::function<void()> m_read;
    std::function<void()> m_deliver;
    // Last: the reading borrows the reply the job's transfer holds, so its destructor waits for it.
    PoolWork m_reading{this, PoolWork::Borrowing::OwnersData};
};
