/*
 * Reads the launcher's dynamic section with objdump and fails if a library meant to load later, or
 * to be compiled in, is among its NEEDED entries. It skips when objdump or the built program is
 * absent.
 */
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "LauncherProcess.h"
#include "TestRegistry.h"

// Libraries the launcher opens at their first use, or compiles in, are not loaded with the program.
class ProgramLibrariesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
            // A matching line, once its spaces are collapsed, is just "NEEDED libQt6Core.so.6".
            if (words.size() == 2 && words.first() == "NEEDED")
                needed.append(words.last());
        }
        // Proves that the parsing found entries; with an empty list the loop below would pass
        // without checking anything.
        QVERIFY2(needed.contains("libQt6Core.so.6"), qPrintable(needed.join(' ')));
        for (const QString& library : needed) {
            // Prefixes end at the dot, so any version suffix matches.
            for (const char* opened :
                 {"libcrypto.", "libarchive.", "libcmark.", "libqrencode.", "libtomlplusplus.", "libxml2."})
                QVERIFY2(!library.startsWith(opened), qPrintable(library));
        }
    }
};

QUILL_TEST(ProgramLibrariesTest)
#include "ProgramLibrariesTest.moc"
