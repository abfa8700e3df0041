/*
 * Checks that shared_qobject_ptr counts its owners and that releasing the last one deletes the
 * object later, through the event loop. Each lifetime test watches the object with a QPointer,
 * which does not own it and turns null on destruction, and decides itself when pending deletions
 * run.
 */
#include <QPointer>
#include <QTest>

#include "TestRegistry.h"
#include "util/SharedQObjectPtr.h"

namespace {
// Emits a signal and keeps using itself afterwards, as a task does when a listener drops it.
class SharedPtrProbe : public QObject
{
    Q_OBJECT
public:
    SharedPtrProbe(QString label, int weight) : label(std::move(label)), weight(weight) {}
    void fire()
    {
        // A directly connected listener runs inside this emit, so the next line writes to the
        // object after its last owner may have let go.
        emit ping();
        touchedAfterPing = true;
    }
    QString label;
    int weight;
    bool touchedAfterPing = false;
Q_SIGNALS:
    void ping();
};

void runDeferredDeletes()
{
    // Delivers only the pending deletions, for all objects. They have to be sent by name because
    // control does not return to an event loop while a test slot runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

class SharedQObjectPtrTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lastReleaseDeletesThroughEventLoop()
    {
        auto first = makeShared<SharedPtrProbe>("probe", 1);
        QPointer<SharedPtrProbe> watch(first.get());
        shared_qobject_ptr<SharedPtrProbe> second = first;
        first.reset();
        runDeferredDeletes();
        // The first pointer is gone and deletions have been run, but the second still owns the
        // object.
        QVERIFY(!watch.isNull());
        second.reset();
        QVERIFY(!watch.isNull());  // deletion waits for the event loop
        runDeferredDeletes();
        QVERIFY(watch.isNull());
    }

    void objectMayDropItsLastReferenceFromItsOwnSignal()
    {
        auto probe = makeShared<SharedPtrProbe>("probe", 1);
        QPointer<SharedPtrProbe> watch(probe.get());
        // The plain pointer is taken beforehand because probe is already null when fire() returns.
        SharedPtrProbe* raw = probe.get();
        // Both objects live in the same thread, so the lambda runs during the emit and drops the
        // only owner there.
        connect(raw, &SharedPtrProbe::ping, this, [&probe] { probe.reset(); });
        raw->fire();
        QVERIFY(probe.isNull());
        QVERIFY(!watch.isNull());
        // The object was still whole after its last owner let go, which an immediate delete would
        // not allow.
        QVERIFY(raw->touchedAfterPing);
        runDeferredDeletes();
        QVERIFY(watch.isNull());
    }

    void upcastSharesOwnership()
    {
        auto derived = makeShared<SharedPtrProbe>("probe", 1);
        QPointer<SharedPtrProbe> watch(derived.get());
        // The converted pointer joins the same ownership: the object outlives the reset of the
        // derived pointer below.
        shared_qobject_ptr<QObject> base = derived;
        QCOMPARE(base.get(), static_cast<QObject*>(derived.get()));
        derived.reset();
        runDeferredDeletes();
        QVERIFY(!watch.isNull());
        QCOMPARE(qobject_cast<SharedPtrProbe*>(base.get())->label, QString("probe"));
        // Assigning nullptr releases the object just as reset() does, with the same delay.
        base = nullptr;
        runDeferredDeletes();
        QVERIFY(watch.isNull());
    }

    void resetWithObjectAlsoDefers()
    {
        shared_qobject_ptr<SharedPtrProbe> ptr;
        QVERIFY(!ptr);
        // A plain pointer handed to reset() becomes owned, and its deletion is deferred just like
        // that of an object from makeShared.
        ptr.reset(new SharedPtrProbe("later", 2));
        QPointer<SharedPtrProbe> watch(ptr.get());
        ptr.reset();
        QVERIFY(!watch.isNull());
        runDeferredDeletes();
        QVERIFY(watch.isNull());
    }

    void makeSharedForwardsArguments()
    {
        const auto probe = makeShared<SharedPtrProbe>(QStringLiteral("named"), 42);
        QCOMPARE(probe->label, QString("named"));
        QCOMPARE(probe->weight, 42);
    }
};

QUILL_TEST(SharedQObjectPtrTest)
#include "SharedQObjectPtrTest.moc"
