#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "net/WritebackStarter.h"

namespace {
// Descriptors this process holds open on files in `folder`.
int openFilesIn(const QString& folder)
{
    int count = 0;
    const QString prefix = QDir(folder).canonicalPath() + '/';
    for (const QFileInfo& entry :
         QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (entry.symLinkTarget().startsWith(prefix))
            ++count;
    return count;
}
}  // namespace

class WritebackStarterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The caller closes its files at once; the starter's own descriptors all go again, however many came,
    // and the files keep what was written.
    void handedFilesAreLetGo()
    {
        QTemporaryDir dir;
        const QByteArray body(128 * 1024, 'w');
        for (int i = 0; i < 600; ++i) {
            QFile file(dir.filePath(QString::number(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(body), qint64(body.size()));
            QVERIFY(file.flush());
            WritebackStarter::start(file.handle());
        }
        QTRY_COMPARE_WITH_TIMEOUT(openFilesIn(dir.path()), 0, 30000);
        QCOMPARE(readFile(dir.filePath("0")), body);
        QCOMPARE(readFile(dir.filePath("599")), body);
    }
};

QUILL_TEST(WritebackStarterTest)
#include "WritebackStarterTest.moc"
