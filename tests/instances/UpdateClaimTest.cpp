#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "OpenDescriptors.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WritesSettled.h"
#include "instances/UpdateClaim.h"

// The claim an update holds on the folder of its old files, and how the window's thread lets it go.
class UpdateClaimTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The update's end removes the claimed folder before the task lets its claim go: the claim's last close then
    // frees its file and waits on the disk's journal, so the pool does it. A claim whose file is still there is let
    // go at once: the next update may take it.
    void aRemovedClaimIsClosedOnThePool_data()
    {
        QTest::addColumn<bool>("folderRemoved");
        QTest::newRow("its folder removed") << true;
        QTest::newRow("its folder still there") << false;
    }
    void aRemovedClaimIsClosedOnThePool()
    {
        QFETCH(bool, folderRemoved);
        QTemporaryDir dir;
        // The descriptors name files by their real path.
        const QString folder = QFileInfo(dir.path()).canonicalFilePath() + "/aside";
        std::optional<UpdateClaim> claim(std::in_place, folder);
        QVERIFY(claim->isTaken());
        // Each claim is an opening of its own.
        QVERIFY(!UpdateClaim(folder).isTaken());
        if (folderRemoved)
            QVERIFY(QDir(folder).removeRecursively());
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        claim.reset();
        QCOMPARE(openFilesBelow(folder), folderRemoved ? 1 : 0);
        if (!folderRemoved)
            QVERIFY(UpdateClaim(folder).isTaken());
        blocker.release();
        QVERIFY(writesSettled());
        QCOMPARE(openFilesBelow(folder), 0);
    }
};

QUILL_TEST(UpdateClaimTest)
#include "UpdateClaimTest.moc"
