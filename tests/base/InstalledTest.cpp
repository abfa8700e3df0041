/*
 * Exercises Installed<Service>, a slot holding a plain pointer that Scope objects set and restore.
 * The first test nests scopes on one thread; the second reads the slot from pool threads while a
 * scope is open.
 */
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "TestRegistry.h"
#include "base/Installed.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace {
// Local to this file, so no other code can install a service of this type and the slot starts out
// null.
struct Service
{
    int id = 0;
};
}  // namespace

// The process-wide service slot: scopes nest and put back what was there, and other threads read it.
class InstalledTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scopesNestAndRestore()
    {
        QCOMPARE(Installed<Service>::get(), nullptr);
        Service outer{1};
        Service inner{2};
        {
            const Installed<Service>::Scope first(&outer);
            QCOMPARE(Installed<Service>::get(), &outer);
            {
                const Installed<Service>::Scope second(&inner);
                QCOMPARE(Installed<Service>::get(), &inner);
                // A null scope hides the inner service instead of being ignored. The block then
                // ends both scopes in reverse order, which brings back the outer one.
                const Installed<Service>::Scope none(nullptr);
                QCOMPARE(Installed<Service>::get(), nullptr);
            }
            QCOMPARE(Installed<Service>::get(), &outer);
        }
        QCOMPARE(Installed<Service>::get(), nullptr);
    }

    void poolThreadsSeeTheInstalledService()
    {
        Service service{7};
        const Installed<Service>::Scope installed(&service);
        // Shared with the runs, which may outlive a failed wait.
        struct Seen
        {
            std::mutex mutex;
            std::condition_variable arrived;
            QList<const Service*> services;
        };
        auto seen = std::make_shared<Seen>();
        constexpr int runs = 64;
        for (int i = 0; i < runs; ++i)
            PoolHandOff::startDetached(Platform::workPool(), [seen] {
                // Read before taking the lock, so the mutex guards only the list.
                const Service* current = Installed<Service>::get();
                const std::lock_guard lock(seen->mutex);
                seen->services.append(current);
                seen->arrived.notify_all();
            });
        std::unique_lock lock(seen->mutex);
        // The wait releases the mutex so that runs can append. Its condition is checked first, so
        // runs that finished earlier are not missed.
        QVERIFY(seen->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return seen->services.size() == runs; }));
        QCOMPARE(seen->services, QList<const Service*>(runs, &service));
    }
};

QUILL_TEST(InstalledTest)
#include "InstalledTest.moc"
