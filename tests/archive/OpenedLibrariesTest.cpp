#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "LauncherProcess.h"
#include "TestRegistry.h"
#include "archive/LibArchive.h"
#include "archive/LibCrypto.h"

// libcrypto and libarchive are opened at first use: the program must not load them with itself, and the
// installed libraries must have every function the tables name.
class OpenedLibrariesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installedLibrariesHaveEveryFunction()
    {
        const LibCrypto::Functions* crypto = LibCrypto::functions();
        QVERIFY(crypto);
        QVERIFY(crypto->EVP_sha256());
        const LibArchive::Functions* archive = LibArchive::functions();
        QVERIFY(archive);
        struct archive* reader = archive->archive_read_new();
        QVERIFY(reader);
        QCOMPARE(archive->archive_read_free(reader), ARCHIVE_OK);
    }

    void programStartsWithoutThem()
    {
        const QString objdump = QStandardPaths::findExecutable("objdump");
        if (objdump.isEmpty())
            QSKIP("objdump is not installed");
        if (!QFileInfo(launcherProgramPath()).isExecutable())
            QSKIP("the launcher program is not built");
        QProcess dump;
        dump.start(objdump, {"-p", launcherProgramPath()});
        QVERIFY(dump.waitForFinished(60000));
        QCOMPARE(dump.exitCode(), 0);
        const QString headers = QString::fromLocal8Bit(dump.readAllStandardOutput());
        QStringList needed;
        for (const QString& line : headers.split('\n')) {
            const QStringList words = line.simplified().split(' ');
            if (words.size() == 2 && words.first() == "NEEDED")
                needed.append(words.last());
        }
        QVERIFY2(needed.contains("libQt6Core.so.6"), qPrintable(needed.join(' ')));
        for (const QString& library : needed) {
            QVERIFY2(!library.startsWith("libcrypto.") && !library.startsWith("libarchive."), qPrintable(library));
        }
    }
};

QUILL_TEST(OpenedLibrariesTest)
#include "OpenedLibrariesTest.moc"
