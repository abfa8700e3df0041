#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <type_traits>

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

// Runs `work()` on the work pool, then `done(result)` on the main thread unless `owner` (an object of the
// main thread) is gone by then, so the owner need not wait for the run when it goes. The work takes copies of
// what it needs and never touches the owner. The application object receives the hand-over: it outlives every
// owner, and the work pool is waited for before it goes.
template <typename Work, typename Done>
void runOnPoolFor(QObject* owner, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    PoolHandOff::start(Platform::workPool(), QCoreApplication::instance(),
                       [owner = QPointer<QObject>(owner), work = std::move(work),
                        done = std::move(done)]() mutable -> std::function<void()> {
                           auto result = std::make_shared<Result>(work());
                           return [owner, done = std::move(done), result]() mutable {
                               if (owner)
                                   done(std::move(*result));
                           };
                       });
}
