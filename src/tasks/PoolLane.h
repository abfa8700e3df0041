#pragma once

#include <memory>

#include "tasks/PoolWork.h"

class QObject;
class QThreadPool;

// Hands many small jobs to a pool through as few of its threads as keep up with them. Waking a sleeping pool
// thread costs the sender more than such a job's own work (a file of a few KiB put in place), so a job handed
// over while the lane's threads are busy waits for one of them; another thread is woken only once more jobs wait
// than the lane has threads running, up to `mostThreads`. Each job's answer runs on its receiver's thread, as
// with PoolHandOff::start(), and the receiver must outlive it the same way. The jobs outlive the lane: those
// handed over run before the last of its threads goes back to the pool.
class PoolLane
{
public:
    PoolLane(QThreadPool* pool, int mostThreads);
    PoolLane(const PoolLane&) = delete;
    PoolLane& operator=(const PoolLane&) = delete;

    void start(QObject* receiver, PoolHandOff::Job job);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The work pool's lane for small jobs that come in bursts: a download's landing, a cached file's look, a row's
// logo. Never deleted, as the pool: jobs still running at exit keep it.
PoolLane& smallJobLane();
