#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "instances/StagingLeftovers.h"
#include "util/MainThreadCheck.h"

namespace {
QStringList hiddenEntries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}
}  // namespace

class StagingLeftoversTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The staging folder is out of the way once set aside; its files, and those an earlier removal left, go on
    // the pool, and nothing else in the folder is touched.
    void leftoversGoAsideAtOnceAndAreRemovedOnThePool()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(".tmp/half-made/instance.cfg"), "staged");
        writeFile(dir.filePath(".tmp.leftover-1/older/file.bin"), "older");
        writeFile(dir.filePath("kept/instance.cfg"), "kept");
        LogCapture log;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            StagingLeftovers::setAside(dir.path());
            StagingLeftovers::removeSetAside(dir.path());
            QVERIFY(!QFileInfo::exists(dir.filePath(".tmp")));
            // A new staging starts afresh while the old one is still being removed.
            QVERIFY(QDir(dir.path()).mkdir(".tmp"));
            QCOMPARE(hiddenEntries(dir.path()).size(), 4);
        }
        QTRY_COMPARE_WITH_TIMEOUT(hiddenEntries(dir.path()), (QStringList{".tmp", "kept"}), 10000);
        QCOMPARE(readFile(dir.filePath("kept/instance.cfg")), QByteArray("kept"));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // Nothing to clear is no error, and a missing instances folder is not made.
    void nothingToClear()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing");
        for (const QString& folder : {dir.path(), missing}) {
            StagingLeftovers::setAside(folder);
            StagingLeftovers::removeSetAside(folder);
        }
        QTest::qWait(50);
        QVERIFY(hiddenEntries(dir.path()).isEmpty());
        QVERIFY(!QFileInfo::exists(missing));
    }
};

QUILL_TEST(StagingLeftoversTest)
#include "StagingLeftoversTest.moc"
