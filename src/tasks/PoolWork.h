#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

class QObject;
class QThreadPool;
class Task;
// What a PoolWork run shares with its owner, which may go first.
struct PoolRunLink;

// Work for a thread pool starts here or through PoolWork below, so that every hand-over to a pool thread and
// back is marked for the thread sanitizer, and no waiting thread waits behind the pool's queue. Threads of
// their own, on purpose:
// - app/LauncherLog writes the log on a thread of its own: it runs for the whole process, and a pool thread
//   held that long would be one fewer for the work the pool is for.
// - filesystem/ExternalLinkFileProcess waits on a QThread of its own for the link helper program to end,
//   which a pool thread should not wait out.
// - launch/steps/PrintInstanceInfo reads the machine on a pool of one thread of its own: a launch waits for
//   it, and must not wait behind a work pool busy with an install.
// - platform/WritebackStarter starts files' writeback on threads of its own: that call can wait on a busy disk,
//   which neither its callers nor a pool thread (a tree's copy keeps them all busy) should wait out.
namespace PoolHandOff {
// Runs on the pool and answers what is to run afterwards on the receiver's thread.
using Job = std::function<std::function<void()>()>;
QFuture<void> start(QThreadPool* pool, QObject* receiver, Job job);

// Runs `job` on `pool` with nothing handed back, for work no one waits for (sweeps, removals). The job takes copies of
// what it needs and reports what went wrong to the log. Of the jobs queued, those of a higher `priority` start first.
void startDetached(QThreadPool* pool, std::function<void()> job, int priority = 0);
// As startDetached(), for a job that may end early: it looks at its token between steps. `name` says in the log
// what it is, when the end of the process finds it still running.
void startStoppable(QThreadPool* pool, const QString& name, std::function<void(std::stop_token)> job);

// Asks the stoppable jobs and every PoolWork run going now to stop, for the end of the process: what stops
// early leaves the end's bounded wait to the writes still landing. Work started afterwards runs as usual.
void stopAll();
// The names of the stoppable jobs and PoolWork runs (their tasks) whose pool side has not ended yet.
QStringList stoppableRunning();
}  // namespace PoolHandOff

// Runs `part(i)` for every i in [0, count) side by side on the calling thread and on pool threads, and returns
// when all have run. The calling thread takes every part no pool thread has begun and waits only for parts
// already running, so it never waits behind other work in the pool's queue: safe from inside pool work and
// on a thread that must not wait long. The first exception a part throws stops the parts not begun and is
// thrown again here once the running ones have ended. A single part runs on the calling thread alone.
void runInParts(QThreadPool* pool, qsizetype count, const std::function<void(qsizetype)>& part);
// The same on the work pool: the form the file system's batch syncs take to wait side by side.
void runInPartsOnWorkPool(qsizetype count, const std::function<void(qsizetype)>& part);
// Runs `each(i)` for every i in [0, count) on the work pool as runInPartsOnWorkPool() does, in at most `mostParts`
// parts of every so-many item, each of at least `leastPerPart` items: a short run stays on the calling thread.
void forEachInPartsOnWorkPool(qsizetype count,
                              qsizetype mostParts,
                              qsizetype leastPerPart,
                              const std::function<void(qsizetype)>& each);

// Work started on the pool ahead of a thread that waits for it later (a question asked early in start-up
// and answered where it is first needed). A wait for work no pool thread has begun takes it back and runs it
// on the waiting thread, so it waits only for a run already going. What the work did is seen by the waiter.
// The work takes copies of what it needs and must not throw.
class AwaitedPoolWork
{
public:
    // Nothing to wait for.
    AwaitedPoolWork() = default;
    AwaitedPoolWork(QThreadPool* pool, std::function<void()> work);
    void wait() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// AwaitedPoolWork that answers a value.
template <typename Result>
class AwaitedPoolResult
{
public:
    // Answers a default-built value.
    AwaitedPoolResult() = default;
    template <typename Work>
    AwaitedPoolResult(QThreadPool* pool, Work work)
        : m_value(std::make_shared<Result>())
        , m_run(pool, [value = m_value, work = std::move(work)]() mutable { *value = work(); })
    {}

    void wait() const { m_run.wait(); }
    // Waits for the work when it is not done yet.
    Result get() const
    {
        m_run.wait();
        return m_value ? *m_value : Result();
    }

private:
    std::shared_ptr<Result> m_value;
    AwaitedPoolWork m_run;
};

// Runs `work()` on `pool`, then `done(result)` on the receiver's thread by a queued call. The work takes
// copies of what it needs and never touches the receiver. The receiver must outlive the run: its owner waits
// for the returned future (or for the pool it owns) before it goes, and a call queued to a receiver that is
// gone by then is dropped with it.
template <typename Work, typename Done>
QFuture<void> runOnPool(QThreadPool* pool, QObject* receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    return PoolHandOff::start(pool, receiver,
                              [work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
                                  auto result = std::make_shared<Result>(work());
                                  return [done = std::move(done), result]() mutable { done(std::move(*result)); };
                              });
}

// Carries status, details, progress and warnings from a pool thread to a task on the task's own thread.
// Reports are merged until that thread takes them, so a hot loop keeps at most one delivery queued, and that
// thread takes them at most once a frame: a wake-up per report would cost an idle thread more than the work.
class PoolReporter : public std::enable_shared_from_this<PoolReporter>
{
public:
    void setStatus(const QString& status);
    void setDetails(const QString& details);
    void setProgress(qint64 current, qint64 total);
    // Adds to the last reported progress and keeps its total.
    void advanceProgress(qint64 step = 1);
    void logWarning(const QString& line);

private:
    friend class PoolWork;
    // Lets only PoolWork make one, and make it in one allocation with its shared count.
    struct MadeByPoolWork
    {
        explicit MadeByPoolWork() = default;
    };

public:
    PoolReporter(MadeByPoolWork, Task* task, std::shared_ptr<PoolRunLink> link, qint64 current, qint64 total);

private:
    // Queues a delivery unless one is waiting already; call with the mutex held, which it may let go.
    void queueDelivery(QMutexLocker<QMutex>& lock);
    // Hands everything reported so far to the task; on the task's thread only.
    void deliver();
    // A queued delivery: one that comes too soon after the last waits for the rest of the frame.
    void deliverQueued();

    Task* const m_task;
    // Nothing reaches the task once its run was dropped: the task may be gone.
    const std::shared_ptr<PoolRunLink> m_link;
    QMutex m_mutex;
    std::optional<QString> m_status;
    std::optional<QString> m_details;
    qint64 m_current;
    qint64 m_total;
    bool m_progressChanged = false;
    QStringList m_warnings;
    bool m_deliveryQueued = false;
    // On the task's thread only.
    QElapsedTimer m_sinceDelivery;
};

enum class PoolEnd { Returned, Stopped, Threw };

// How a run on the pool ended. A run that was asked to stop counts as stopped whatever the work did.
template <typename Result>
struct PoolOutcome
{
    PoolEnd end;
    // What the work returned; default-built unless the run returned.
    Result value;
    // What the work threw, as text.
    QString error;
};

// Runs a task's work on the work pool. The work gets a stop token and a reporter and holds copies of
// what it needs, never the task's own members: it may outlive the task. The continuation runs once per start
// on the task's thread, after every report has arrived. The destructor asks the work to stop and does not wait:
// the run goes on alone until it looks at its token, its result is let go on the pool and the continuation
// never runs. The end of the process waits for the pool, so such a run still ends before it.
class PoolWork
{
public:
    explicit PoolWork(Task* task);
    ~PoolWork();
    PoolWork(const PoolWork&) = delete;
    PoolWork& operator=(const PoolWork&) = delete;

    // `work(std::stop_token, PoolReporter&)` runs on the pool, `done(PoolOutcome<Result>)` afterwards on the
    // task's thread. Refused while a run is going.
    template <typename Work, typename Done>
    void start(Work work, Done done)
    {
        using Result = std::invoke_result_t<Work&, std::stop_token, PoolReporter&>;
        auto value = std::make_shared<Result>();
        launch([work = std::move(work), value](std::stop_token stop,
                                               PoolReporter& reporter) mutable { *value = work(stop, reporter); },
               [done = std::move(done), value](PoolEnd end, const QString& error) mutable {
                   done(PoolOutcome<Result>{end, std::move(*value), error});
               });
    }

    // From start until the continuation runs.
    bool isRunning() const { return m_running; }
    // Running, and asked to stop.
    bool isStopping() const { return m_running && m_stop.stop_requested(); }
    // Asks the current run to stop; answers whether this request will end it as stopped (false when idle
    // or asked already).
    bool requestStop();

    // The usual ending: a stopped run aborts the task, a throwing one fails it with what was thrown.
    // Answers whether it ended the task.
    template <typename Result>
    bool endStoppedOrThrown(const PoolOutcome<Result>& outcome)
    {
        return endStoppedOrThrown(outcome.end, outcome.error);
    }

private:
    using Body = std::function<void(std::stop_token, PoolReporter&)>;
    using Finish = std::function<void(PoolEnd, const QString&)>;
    class Run;

    void launch(Body body, Finish finish);
    void conclude(PoolEnd end, const QString& error, PoolReporter& reporter, Finish& finish);
    bool endStoppedOrThrown(PoolEnd end, const QString& error);

    Task* const m_task;
    std::stop_source m_stop;
    std::shared_ptr<PoolRunLink> m_run;
    bool m_running = false;
};
