#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WritesSettled.h"
#include "instances/UpdateClaim.h"

namespace {
// Whether this process holds a descriptor of `path`, named or removed since.
bool holdsDescriptorOf(const QString& path)
{
    const QByteArray wanted = QFile::encodeName(path);
    const QDir descriptors("/proc/self/fd");
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(descriptors.filePath(name)).constData(), target, sizeof(target));
        const QByteArray text(target, length > 0 ? length : 0);
        if (text == wanted || text == wanted + " (deleted)")
            return true;
    }
    return false;
}
}  // namespace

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
        const QString file = folder + "/" + UpdateClaim::fileName;
        std::optional<UpdateClaim> claim(std::in_place, folder);
        QVERIFY(claim->isTaken());
        // Each claim is an opening of its own.
        QVERIFY(!UpdateClaim(folder).isTaken());
        if (folderRemoved)
            QVERIFY(QDir(folder).removeRecursively());
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        claim.reset();
        QCOMPARE(holdsDescriptorOf(file), folderRemoved);
        if (!folderRemoved)
            QVERIFY(UpdateClaim(folder).isTaken());
        blocker.release();
        QVERIFY(writesSettled());
        QVERIFY(!holdsDescriptorOf(file));
    }
};

QUILL_TEST(UpdateClaimTest)
#include "UpdateClaimTest.moc"
