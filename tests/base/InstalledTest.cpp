#include <QTest>
#include <QtConcurrent>

#include "TestRegistry.h"
#include "base/Installed.h"

namespace {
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
        const QList<int> seen = QtConcurrent::blockingMapped(QList<int>(64, 0), [](int) {
            const Service* current = Installed<Service>::get();
            return current ? current->id : -1;
        });
        QCOMPARE(seen, QList<int>(64, 7));
    }
};

QUILL_TEST(InstalledTest)
#include "InstalledTest.moc"
