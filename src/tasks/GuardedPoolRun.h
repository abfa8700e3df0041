#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <type_traits>

#include "platform/WorkPool.h"
#include "tasks/PoolLane.h"
#include "tasks/PoolWork.h"

namespace GuardedPoolRun {
// The pool side of a run whose end is dropped once `owner` is gone.
template <typename Work, typename Done>
PoolHandOff::Job jobFor(QObject* owner, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    return [owner = QPointer<QObject>(owner), work = std::move(work),
            done = std::move(done)]() mutable -> std::function<void()> {
        auto result = std::make_shared<Result>(work());
        return [owner, done = std::move(done), result]() mutable {
            if (owner)
                done(std::move(*result));
        };
    };
}
}  // namespace GuardedPoolRun

// Runs `work()` on the work pool, then `done(result)` on the main thread unless `owner` (an object of the
// main thread) is gone by then, so the owner need not wait for the run when it goes. The work takes copies of
// what it needs and never touches the owner. The application object receives the hand-over: it outlives every
// owner, and the work pool is waited for before it goes.
template <typename Work, typename Done>
void runOnPoolFor(QObject* owner, Work work, Done done)
{
    PoolHandOff::start(Platform::workPool(), QCoreApplication::instance(),
                       GuardedPoolRun::jobFor(owner, std::move(work), std::move(done)));
}

// As runOnPoolFor(), for a small job of a burst (a row's logo, a look at a cached file): it goes through the
// pool threads already at work on the others rather than waking one of its own.
template <typename Work, typename Done>
void runSmallJobFor(QObject* owner, Work work, Done done)
{
    smallJobLane().start(QCoreApplication::instance(), GuardedPoolRun::jobFor(owner, std::move(work), std::move(done)));
}
