#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "net/Validator.h"
#include "tasks/Task.h"

class QNetworkRequest;
class QNetworkReply;

namespace Net {
class CommitQueue;
class Context;

// Where a request's body goes. init, write and finalize answer with the state the request takes on:
// Running goes on, Succeeded ends the request (from init: answered without traffic), Failed stops it with
// failReason(), AbortedByUser aborts it. From finalize, Running means the sink finishes off the request's thread
// and ends the request later through the late finish. Each attempt starts with prepare(), and init() follows once
// it is ready. The sink owns its validators and runs them in the order added.
class Sink
{
public:
    Sink() = default;
    virtual ~Sink() = default;
    Q_DISABLE_COPY_MOVE(Sink)

    // Looks up on the pool what init() will need of the disk, then runs `ready` on this thread; at once when it
    // needs nothing. `localDataAsked`: the request may settle for data an earlier download left, which
    // hasLocalData() then tells. A later prepare(), abort() or the sink's end drops an answer still on its way.
    virtual void prepare(bool localDataAsked, std::function<void()> ready)
    {
        Q_UNUSED(localDataAsked);
        ready();
    }
    virtual Task::State init(QNetworkRequest& request) = 0;
    virtual Task::State write(QByteArray& data) = 0;
    // What the reply has arrived so far, for write(); a sink that holds bodies may read it into buffers of its own.
    virtual QByteArray readBody(QNetworkReply& reply);
    // Whether write() may be given more of the body now; one that writes it elsewhere may hold only so much.
    virtual bool hasRoomForBody() const { return true; }
    // Once hasRoomForBody() said no: calls `room` on the request's thread when there is room again.
    virtual void callWhenRoomForBody(std::function<void()> room) { room(); }
    virtual Task::State abort() = 0;
    virtual Task::State finalize(QNetworkReply& reply) = 0;
    // Whether an earlier download left usable data behind, as the last prepare() found it.
    virtual bool hasLocalData() = 0;
    // Where a sink that waits for the disk may leave its finished file; the job that runs the request owns it.
    virtual void setCommitQueue(CommitQueue*) {}
    // The context of the request, given before each attempt's init; it outlives the sink's use of it.
    virtual void setContext(const Context&) {}

    // Called on the request's thread, with Succeeded or Failed, by a sink whose finalize answered Running;
    // abort() and init() take back a finish that has not been called yet.
    void setLateFinish(std::function<void(Task::State)> finish) { m_lateFinish = std::move(finish); }

    QString failReason() const { return m_failReason; }
    // Takes ownership; null is ignored.
    void addValidator(Validator* validator);

protected:
    // Each stops at the first validator that answers false.
    bool initAllValidators(QNetworkRequest& request);
    bool writeAllValidators(QByteArray& data);
    bool finalizeAllValidators(QNetworkReply& reply);
    bool abortAllValidators();
    void finishLate(Task::State outcome) const
    {
        if (m_lateFinish)
            m_lateFinish(outcome);
    }

    QList<std::shared_ptr<Validator>> m_validators;
    QString m_failReason;

private:
    std::function<void(Task::State)> m_lateFinish;
};
}  // namespace Net
