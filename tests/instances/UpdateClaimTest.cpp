#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WritesSettled.h"
#include "instances/UpdateClaim.h"

// The claim an update holds on the folder of its old files, and how it lets go.
class UpdateClaimTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The update's end removes the claimed folder before the task lets its claim go on the window's thread: the
    // claim's last close then frees its file and waits on the disk's journal, so the pool does it. Each claim is
    // an opening of its own, so a second one tells whether the first is still open.
    void aClaimLetGoOnTheWindowsThreadIsClosedOnThePool()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("aside");
        std::optional<UpdateClaim> claim(std::in_place, folder);
        QVERIFY(claim->isTaken());
        QVERIFY(!UpdateClaim(folder).isTaken());
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        claim.reset();
        QVERIFY(!UpdateClaim(folder).isTaken());
        blocker.release();
        QVERIFY(writesSettled());
        QVERIFY(UpdateClaim(folder).isTaken());
    }
};

QUILL_TEST(UpdateClaimTest)
#include "UpdateClaimTest.moc"
