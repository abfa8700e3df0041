#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "OpenDescriptors.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/WritebackStarter.h"

class WritebackStarterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The caller closes its files at once; the starter's own descriptors all go again, however many came,
    // the files keep what was written, and a starter that drained takes files again.
    void handedFilesAreLetGo()
    {
        QTemporaryDir dir;
        const QByteArray body(128 * 1024, 'w');
        for (int i = 0; i < 600; ++i) {
            QFile file(dir.filePath(QString::number(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(body), qint64(body.size()));
            QVERIFY(file.flush());
            const bool taken = Platform::startWritingDataSoon(file.handle());
            // Nothing waits before the first.
            if (i == 0)
                QVERIFY(taken);
        }
        QTRY_COMPARE_WITH_TIMEOUT(openFilesBelow(QDir(dir.path()).canonicalPath()), 0, 30000);
        QCOMPARE(readFile(dir.filePath("0")), body);
        QCOMPARE(readFile(dir.filePath("599")), body);
        // Drained, the starter takes files again.
        QFile again(dir.filePath("0"));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY(Platform::startWritingDataSoon(again.handle()));
    }
};

QUILL_TEST(WritebackStarterTest)
#include "WritebackStarterTest.moc"
