#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "platform/UnnamedFile.h"

// The machines the launcher runs on (ext4, btrfs, xfs, tmpfs) all make unnamed files; a skip here would
// mean the staged writes fall back to temporary names.
class UnnamedFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void staysInvisibleUntilNamed()
    {
        QTemporaryDir dir;
        const int descriptor = Platform::createUnnamedFile(dir.path());
        if (descriptor < 0)
            QSKIP("This file system makes no unnamed files");
        QCOMPARE(::write(descriptor, "content", 7), ssize_t(7));
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        QString error;
        QCOMPARE(Platform::nameUnnamedFile(descriptor, dir.filePath("named"), &error), Platform::NameResult::Named);
        Platform::discardUnnamedFile(descriptor);
        QFile named(dir.filePath("named"));
        QVERIFY(named.open(QIODevice::ReadOnly));
        QCOMPARE(named.readAll(), QByteArray("content"));
    }

    void neverReplacesATarget()
    {
        QTemporaryDir dir;
        QFile existing(dir.filePath("taken"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();
        const int descriptor = Platform::createUnnamedFile(dir.path());
        if (descriptor < 0)
            QSKIP("This file system makes no unnamed files");
        QString error;
        QCOMPARE(Platform::nameUnnamedFile(descriptor, existing.fileName(), &error),
                 Platform::NameResult::TargetExists);
        QCOMPARE(Platform::nameUnnamedFile(descriptor, dir.filePath("missing/inside"), &error),
                 Platform::NameResult::Failed);
        QVERIFY(!error.isEmpty());
        Platform::discardUnnamedFile(descriptor);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"taken"});
    }

    void failsForAMissingFolder()
    {
        QTemporaryDir dir;
        QCOMPARE(Platform::createUnnamedFile(dir.filePath("missing")), -1);
    }

    // A refusal to link (here: to another file system, as a sandbox whose /proc entries are no real links
    // answers) turns unnamed files off for the process. Last, since it changes what the process does.
    void stopsMakingThemOnceNamingIsRefused()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere(QDir("/dev/shm").filePath("unnamed-XXXXXX"));
        if (!elsewhere.isValid() || QStorageInfo(dir.path()).device() == QStorageInfo(elsewhere.path()).device())
            QSKIP("No second file system to link across");
        const int descriptor = Platform::createUnnamedFile(dir.path());
        if (descriptor < 0)
            QSKIP("This file system makes no unnamed files");
        QString error;
        QCOMPARE(Platform::nameUnnamedFile(descriptor, elsewhere.filePath("across"), &error),
                 Platform::NameResult::Failed);
        Platform::discardUnnamedFile(descriptor);
        QCOMPARE(Platform::createUnnamedFile(dir.path()), -1);
    }
};

QUILL_TEST(UnnamedFileTest)
#include "UnnamedFileTest.moc"
