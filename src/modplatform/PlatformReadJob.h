#pragma once

#include <QByteArray>
#include <functional>
#include <stop_token>
#include <type_traits>

#include "net/NetJob.h"
#include "tasks/PoolWork.h"

// A platform request whose reply is read on the thread pool once every transfer succeeded, so a long reply
// does not hold the event loop; what was read reaches the caller on the job's thread before the job
// reports success. An abort while reading ends the job aborted, without delivering. Dropping the job never
// waits for a reading: the reading holds its own copy of the reply and of what it reads with, and what it
// answers afterwards is let go unseen.
class PlatformReadJob final : public NetJob
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformReadJob)
public:
    PlatformReadJob(const QString& name, const Net::Context& net);
    ~PlatformReadJob() override;

    // `reply` is the buffer of one of the job's downloads; its body is taken out of it once every transfer
    // succeeded. `read(QByteArray body, std::stop_token)` runs on the pool with that body, holds copies (or
    // shared ownership) of everything else it uses, and may look at its token between large steps;
    // `deliver(Result&)` runs afterwards on the job's thread with what `read` answered (a default-built
    // type).
    template <typename Read, typename Deliver>
    void setReader(QByteArray* reply, Read read, Deliver deliver)
    {
        using Result = std::invoke_result_t<Read&, QByteArray, std::stop_token>;
        m_reply = reply;
        m_startReading = [this, read = std::move(read), deliver = std::move(deliver)](QByteArray body) {
            m_reading.start([read, body = std::move(body)](
                                std::stop_token stop, PoolReporter&) mutable { return read(std::move(body), stop); },
                            [this, deliver](PoolOutcome<Result> outcome) {
                                if (m_reading.endStoppedOrThrown(outcome))
                                    return;
                                deliver(outcome.value);
                                NetJob::emitSucceeded();
                            });
        };
    }

public Q_SLOTS:
    bool abort() override;

protected:
    void emitSucceeded() override;

private:
    QByteArray* m_reply = nullptr;
    std::function<void(QByteArray)> m_startReading;
    PoolWork m_reading{this};
};
