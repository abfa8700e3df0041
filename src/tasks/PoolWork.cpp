#include "tasks/PoolWork.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/ThreadHandOff.h"
#include "platform/WorkPool.h"
#include "tasks/Task.h"
#include "util/Exception.h"

namespace PoolWorkListing {
// One run that PoolHandOff::stopAll() reaches, made and freed by its owner outside the list's lock: the GUI thread
// starts runs while a lowered pool thread may hold the lock, so a start and a run's end hold it for a few
// pointers and allocate nothing under it. Its name is put into words only when the end of the process lists what
// still runs: a start must not pay for the text.
struct StoppableWork
{
    StoppableWork(std::stop_source stopSource, QString workName)
        : source(std::move(stopSource)), name(std::move(workName))
    {}
    StoppableWork(std::stop_source stopSource, Task::Identity ofTask)
        : source(std::move(stopSource)), task(std::move(ofTask))
    {}
    Q_DISABLE_COPY_MOVE(StoppableWork)

    std::stop_source source;
    QString name;
    Task::Identity task;
    // Under the list's lock only.
    bool listed = false;
    StoppableWork* previous = nullptr;
    StoppableWork* next = nullptr;
};
}  // namespace PoolWorkListing

using PoolWorkListing::StoppableWork;

namespace {
// About a frame: reports that come faster reach the task merged.
constexpr qint64 g_deliveryGapMs = 16;
// The pool's priority of work a thread will wait for.
constexpr int g_awaitedPriority = 1;

// The work that PoolHandOff::stopAll() reaches, by name, from its start until its pool side is done.
class Stoppables final
{
public:
    void add(StoppableWork* work)
    {
        const std::lock_guard lock(m_mutex);
        work->next = m_first;
        if (m_first)
            m_first->previous = work;
        m_first = work;
        work->listed = true;
    }
    // Once; later calls find it gone.
    void remove(StoppableWork* work)
    {
        const std::lock_guard lock(m_mutex);
        if (!work->listed)
            return;
        (work->previous ? work->previous->next : m_first) = work->next;
        if (work->next)
            work->next->previous = work->previous;
        work->previous = work->next = nullptr;
        work->listed = false;
    }
    void stopAll()
    {
        // Asked outside the lock: a stop runs the job's stop callbacks at once, and those may start work.
        QList<std::stop_source> sources;
        {
            const std::lock_guard lock(m_mutex);
            for (const StoppableWork* work = m_first; work; work = work->next)
                sources << work->source;
        }
        for (std::stop_source& source : sources)
            source.request_stop();
    }
    QStringList names()
    {
        // Put into words outside the lock.
        QList<std::pair<QString, Task::Identity>> listed;
        {
            const std::lock_guard lock(m_mutex);
            for (const StoppableWork* work = m_first; work; work = work->next)
                listed.append({work->name, work->task});
        }
        QStringList names;
        for (const auto& [name, task] : std::as_const(listed))
            names << (task.className ? task.describe() : name);
        names.sort();
        return names;
    }

private:
    std::mutex m_mutex;
    StoppableWork* m_first = nullptr;
};

Stoppables& stoppables()
{
    // Never destroyed: a job cut off by a bounded wait at exit may still be running when statics go.
    static Stoppables* const instance = new Stoppables;
    return *instance;
}

// Listed while it lives, even when the job throws.
class StoppableEntry
{
public:
    StoppableEntry(std::stop_source source, QString name) : m_work(std::move(source), std::move(name))
    {
        stoppables().add(&m_work);
    }
    ~StoppableEntry() { stoppables().remove(&m_work); }
    Q_DISABLE_COPY_MOVE(StoppableEntry)

private:
    StoppableWork m_work;
};
}  // namespace

struct PoolRunLink
{
    // Listed for PoolHandOff::stopAll() in the link's own allocation, from just before the run is queued until the
    // pool side ends.
    PoolRunLink(std::stop_source source, Task::Identity task) : stoppable(std::move(source), std::move(task)) {}
    // A link whose run never reached the pool, or never ended there, leaves the list as it goes; the usual one
    // left it on the pool already, and its owner's thread takes no lock for it.
    ~PoolRunLink()
    {
        if (!left.load(std::memory_order_acquire))
            stoppables().remove(&stoppable);
    }
    Q_DISABLE_COPY_MOVE(PoolRunLink)

    void joinStoppables() { stoppables().add(&stoppable); }
    // The pool side is done, or never begins.
    void leaveStoppables()
    {
        stoppables().remove(&stoppable);
        left.store(true, std::memory_order_release);
    }

    StoppableWork stoppable;
    std::atomic<bool> left = false;
    // Taken by the owner to drop the run and by the pool side around each call it queues to the task: the task
    // is alive for as long as the run is not dropped, and a call queued to it goes with it.
    std::mutex mutex;
    // Written under the lock, by the owner's thread alone.
    std::atomic<bool> dropped = false;

    void drop()
    {
        const std::lock_guard lock(mutex);
        dropped.store(true, std::memory_order_relaxed);
    }
    // On the pool, first: false when the owner went before, and the work is then never begun.
    bool begin()
    {
        const std::lock_guard lock(mutex);
        return !dropped.load(std::memory_order_relaxed);
    }
    // On the owner's thread, the one that drops: without the lock, which a pool thread may hold while it queues,
    // or while it waits for a core beside busier threads.
    bool isDropped() const { return dropped.load(std::memory_order_relaxed); }
    // Queues `call` to `task` unless the run was dropped.
    void queueTo(Task* task, std::function<void()> call)
    {
        const std::lock_guard lock(mutex);
        if (!dropped.load(std::memory_order_relaxed))
            QMetaObject::invokeMethod(task, ThreadHandOff::queued(std::move(call)), Qt::QueuedConnection);
    }
};

PoolReporter::PoolReporter(MadeByPoolWork, Task* task, std::shared_ptr<PoolRunLink> link, qint64 current, qint64 total)
    : m_task(task), m_link(std::move(link)), m_current(current), m_total(total)
{}

void PoolReporter::setStatus(const QString& status)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
    queueDelivery(lock);
}

void PoolReporter::setDetails(const QString& details)
{
    QMutexLocker lock(&m_mutex);
    m_details = details;
    queueDelivery(lock);
}

void PoolReporter::setProgress(qint64 current, qint64 total)
{
    QMutexLocker lock(&m_mutex);
    m_current = current;
    m_total = total;
    m_progressChanged = true;
    queueDelivery(lock);
}

void PoolReporter::advanceProgress(qint64 step)
{
    QMutexLocker lock(&m_mutex);
    m_current += step;
    m_progressChanged = true;
    queueDelivery(lock);
}

void PoolReporter::logWarning(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_warnings.append(line);
    queueDelivery(lock);
}

void PoolReporter::queueDelivery(QMutexLocker<QMutex>& lock)
{
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    // Queued once the lock is let go: the task's thread takes it at each delivery, and a post allocates and waits
    // for that thread's event queue. A delivery that comes first takes these reports, and this one finds none.
    lock.unlock();
    ThreadHandOff::send(this);
    // Holds the reporter: the run may end and drop it before the delivery arrives.
    m_link->queueTo(m_task, [self = shared_from_this()] { self->deliverQueued(); });
}

void PoolReporter::deliverQueued()
{
    ThreadHandOff::receive(this);
    if (m_sinceDelivery.isValid() && m_sinceDelivery.elapsed() < g_deliveryGapMs) {
        // Still queued as far as the worker knows, so it queues nothing more meanwhile.
        QTimer::singleShot(int(g_deliveryGapMs - m_sinceDelivery.elapsed()), m_task,
                           [self = shared_from_this()] { self->deliver(); });
        return;
    }
    deliver();
}

void PoolReporter::deliver()
{
    ThreadHandOff::receive(this);
    if (m_link->isDropped())
        return;
    m_sinceDelivery.start();
    QMutexLocker lock(&m_mutex);
    m_deliveryQueued = false;
    const std::optional<QString> status = std::exchange(m_status, std::nullopt);
    const std::optional<QString> details = std::exchange(m_details, std::nullopt);
    const bool progressChanged = std::exchange(m_progressChanged, false);
    const qint64 current = m_current;
    const qint64 total = m_total;
    const QStringList warnings = std::exchange(m_warnings, {});
    // The task's listeners may take their time; the worker must not wait for them.
    lock.unlock();

    for (const QString& line : warnings)
        m_task->logWarning(line);
    if (status)
        m_task->setStatus(*status);
    if (details)
        m_task->setDetails(*details);
    if (progressChanged)
        m_task->setProgress(current, total);
}

namespace {
// A runnable of our own rather than one Qt makes from a function: the sanitizer then sees it built on the
// starting thread and run and freed on the pool thread, with the hand-over between them marked.
class DetachedRun final : public QRunnable
{
public:
    DetachedRun(QThreadPool* pool, std::function<void()> job)
        : m_onWorkPool(pool == Platform::workPool()), m_job(std::move(job))
    {
        ThreadHandOff::send(this);
    }
    void run() override
    {
        ThreadHandOff::receive(this);
        if (m_onWorkPool)
            Platform::lowerThisWorkThread();
        m_job();
    }

private:
    const bool m_onWorkPool;
    std::function<void()> m_job;
};

// As DetachedRun, for a run its owner may wait for (through the future, which takes back a run no pool thread
// has begun and runs it on the waiting thread), with an end to run on the receiver's thread.
class HandOffRun final : public QRunnable
{
public:
    HandOffRun(QThreadPool* pool, QObject* receiver, PoolHandOff::Job job)
        : m_onWorkPool(pool == Platform::workPool()), m_receiver(receiver), m_job(std::move(job))
    {
        m_promise.setThreadPool(pool);
        m_promise.setRunnable(this);
        m_promise.reportStarted();
        ThreadHandOff::send(this);
    }
    QFuture<void> future() { return m_promise.future(); }
    void run() override
    {
        ThreadHandOff::receive(this);
        if (m_onWorkPool)
            Platform::lowerThisWorkThread();
        std::function<void()> then = m_job();
        // What the job captured goes on this thread, before its result is handed over.
        m_job = nullptr;
        QMetaObject::invokeMethod(m_receiver, ThreadHandOff::queued(std::move(then)), Qt::QueuedConnection);
        m_promise.reportFinished();
    }

private:
    const bool m_onWorkPool;
    QObject* const m_receiver;
    PoolHandOff::Job m_job;
    QFutureInterface<void> m_promise;
};

// Shared by the calling thread and the helpers of one runInParts(); a helper that starts late finds nothing
// left and never touches the parts.
struct Parts
{
    std::mutex mutex;
    std::condition_variable idle;
    std::function<void(qsizetype)> part;
    qsizetype count = 0;
    qsizetype next = 0;
    qsizetype running = 0;
    std::exception_ptr error;

    void takeParts()
    {
        std::unique_lock lock(mutex);
        while (next < count) {
            const qsizetype index = next++;
            ++running;
            lock.unlock();
            std::exception_ptr thrown;
            try {
                part(index);
            } catch (...) {
                thrown = std::current_exception();
            }
            lock.lock();
            if (thrown && !error) {
                error = thrown;
                next = count;
            }
            if (--running == 0 && next >= count)
                idle.notify_all();
        }
    }
};
}  // namespace

struct AwaitedPoolWork::State
{
    enum class Stage { Waiting, Running, Done };
    std::mutex mutex;
    std::condition_variable done;
    Stage stage = Stage::Waiting;
    std::function<void()> work;

    // Runs the work unless another thread has begun it; false when one has.
    bool take()
    {
        std::unique_lock lock(mutex);
        if (stage != Stage::Waiting)
            return false;
        stage = Stage::Running;
        std::function<void()> taken = std::exchange(work, nullptr);
        lock.unlock();
        taken();
        // Its captures go before the waiter is woken, and outside the lock it takes then.
        taken = nullptr;
        lock.lock();
        stage = Stage::Done;
        done.notify_all();
        return true;
    }
};

AwaitedPoolWork::AwaitedPoolWork(QThreadPool* pool, std::function<void()> work) : m_state(std::make_shared<State>())
{
    // Handed over under the lock that whoever runs it takes first: it then sees everything this thread did.
    const std::lock_guard lock(m_state->mutex);
    m_state->work = std::move(work);
    // Somebody waits for it: it goes before the queued work nobody waits for (sweeps, removals), so that the wait
    // finds it begun or done rather than taking it back onto its own thread.
    PoolHandOff::startDetached(
        pool, [state = m_state] { state->take(); }, g_awaitedPriority);
}

void AwaitedPoolWork::wait() const
{
    if (!m_state || m_state->take())
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->done.wait(lock, [this] { return m_state->stage == State::Stage::Done; });
}

void runInParts(QThreadPool* pool, qsizetype count, const std::function<void(qsizetype)>& part)
{
    if (count <= 0)
        return;
    auto parts = std::make_shared<Parts>();
    {
        // Handed over under the lock a helper takes before its first part: it then sees everything this
        // thread did before, the parts' captures among it.
        const std::lock_guard lock(parts->mutex);
        parts->part = part;
        parts->count = count;
        const qsizetype helpers = std::min<qsizetype>(count - 1, pool->maxThreadCount());
        for (qsizetype i = 0; i < helpers; ++i)
            PoolHandOff::startDetached(pool, [parts] { parts->takeParts(); });
    }
    parts->takeParts();
    std::unique_lock lock(parts->mutex);
    parts->idle.wait(lock, [&] { return parts->running == 0; });
    if (parts->error)
        std::rethrow_exception(parts->error);
}

void runInPartsOnWorkPool(qsizetype count, const std::function<void(qsizetype)>& part)
{
    runInParts(Platform::workPool(), count, part);
}

void forEachInPartsOnWorkPool(qsizetype count,
                              qsizetype mostParts,
                              qsizetype leastPerPart,
                              const std::function<void(qsizetype)>& each)
{
    const qsizetype parts = std::clamp<qsizetype>(count / std::max<qsizetype>(leastPerPart, 1), 1, mostParts);
    runInPartsOnWorkPool(count > 0 ? parts : 0, [&](qsizetype part) {
        for (qsizetype i = part; i < count; i += parts)
            each(i);
    });
}

namespace PoolHandOff {
void startDetached(QThreadPool* pool, std::function<void()> job, int priority)
{
    pool->start(new DetachedRun(pool, std::move(job)), priority);
}

void startStoppable(QThreadPool* pool, const QString& name, std::function<void(std::stop_token)> job)
{
    std::stop_source source;
    auto entry = std::make_shared<StoppableEntry>(source, name);
    startDetached(pool, [job = std::move(job), stop = source.get_token(), entry = std::move(entry)]() mutable {
        job(stop);
        entry.reset();
    });
}

void stopAll()
{
    stoppables().stopAll();
}

QStringList stoppableRunning()
{
    return stoppables().names();
}

QFuture<void> start(QThreadPool* pool, QObject* receiver, Job job)
{
    auto* run = new HandOffRun(pool, receiver, std::move(job));
    // Taken before the start: the run may be over and gone before it returns.
    QFuture<void> future = run->future();
    pool->start(run);
    return future;
}
}  // namespace PoolHandOff

PoolWork::PoolWork(Task* task) : m_task(task) {}

PoolWork::~PoolWork()
{
    if (!m_run)
        return;
    m_run->drop();
    m_stop.request_stop();
}

bool PoolWork::requestStop()
{
    if (!m_running || m_stop.stop_requested())
        return false;
    return m_stop.request_stop();
}

// One run of a PoolWork on the pool, its own runnable: a start makes one object for the pool rather than a
// function and a runnable around it. Every allocation a start makes is one the GUI thread may wait for, behind a
// pool thread that holds the allocator's lock.
class PoolWork::Run final : public QRunnable
{
public:
    Run(PoolWork* owner,
        std::shared_ptr<PoolRunLink> run,
        std::shared_ptr<PoolReporter> reporter,
        Body body,
        Finish finish,
        std::stop_token stop)
        : m_owner(owner)
        , m_task(owner->m_task)
        , m_run(std::move(run))
        , m_reporter(std::move(reporter))
        , m_body(std::move(body))
        , m_finish(std::move(finish))
        , m_stop(std::move(stop))
    {
        // Built here, run and freed on a pool thread: the pool's queue orders the two inside Qt, where the thread
        // sanitizer cannot see it. The reporter, made before, goes with it.
        ThreadHandOff::send(this);
    }

    // The pool side holds copies only: the owner is dereferenced on the task's thread alone, in the ending, and
    // only while the run is not dropped.
    void run() override
    {
        ThreadHandOff::receive(this);
        Platform::lowerThisWorkThread();
        if (!m_run->begin()) {
            m_run->leaveStoppables();
            return;
        }
        PoolEnd end = PoolEnd::Returned;
        QString error;
        if (m_stop.stop_requested()) {
            end = PoolEnd::Stopped;
        } else {
            try {
                m_body(m_stop, *m_reporter);
            } catch (const Exception& e) {
                end = PoolEnd::Threw;
                error = e.cause();
            } catch (const std::exception& e) {
                end = PoolEnd::Threw;
                error = QString::fromLocal8Bit(e.what());
            } catch (...) {
                end = PoolEnd::Threw;
                error = QCoreApplication::translate("PoolWork", "An unknown error occurred");
            }
        }
        // Whatever the work shares with the task's thread is let go before the end is handed over, and
        // the queued call alone holds the reporter from here on: the worker never frees what the task's
        // thread touches afterwards.
        m_body = nullptr;
        // Its end may never be handed over when the process ends: the work is not running from here on.
        m_run->leaveStoppables();
        // Not queued when the owner went: what the work made (files it staged among it) goes here, off the
        // task's thread, with the continuation.
        m_run->queueTo(m_task, [owner = m_owner, run = m_run, end, error, reporter = std::move(m_reporter),
                                finish = std::move(m_finish)]() mutable {
            // Dropped while the call waited: the owner went, the task may have stayed.
            if (!run->isDropped())
                owner->conclude(end, error, *reporter, finish);
        });
    }

private:
    PoolWork* const m_owner;
    Task* const m_task;
    const std::shared_ptr<PoolRunLink> m_run;
    std::shared_ptr<PoolReporter> m_reporter;
    Body m_body;
    Finish m_finish;
    const std::stop_token m_stop;
};

void PoolWork::launch(Body body, Finish finish)
{
    if (m_running) {
        qCWarning(taskLogC) << "Task" << m_task->describe() << "started pool work while its last run was going";
        return;
    }
    // Each run has its own shared state, so a new one need not wait for the last worker to be on its way out.
    m_running = true;
    m_stop = std::stop_source();
    m_run = std::make_shared<PoolRunLink>(m_stop, m_task->identity());
    auto reporter = std::make_shared<PoolReporter>(PoolReporter::MadeByPoolWork(), m_task, m_run,
                                                   m_task->getProgressValue(), m_task->getProgressTotal());
    auto* run = new Run(this, m_run, std::move(reporter), std::move(body), std::move(finish), m_stop.get_token());
    // Reachable by PoolHandOff::stopAll() until its pool side ends.
    m_run->joinStoppables();
    Platform::workPool()->start(run);
}

void PoolWork::conclude(PoolEnd end, const QString& error, PoolReporter& reporter, Finish& finish)
{
    // Everything the work reported lands before its end.
    reporter.deliver();
    m_running = false;
    finish(m_stop.stop_requested() ? PoolEnd::Stopped : end, error);
}

bool PoolWork::endStoppedOrThrown(PoolEnd end, const QString& error)
{
    switch (end) {
        case PoolEnd::Returned:
            return false;
        case PoolEnd::Stopped:
            m_task->emitAborted();
            return true;
        case PoolEnd::Threw:
            m_task->emitFailed(error);
            return true;
    }
    return false;
}
