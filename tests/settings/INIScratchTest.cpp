/*
 * Checks that INIFile leaves no copies of the settings behind, neither at the removal of stale
 * scratch files nor when saving or loading. Each test sets XDG_RUNTIME_DIR and TMPDIR, calls
 * INIFile and then lists the folders concerned. The runtime and temporary folders belong to the
 * test object and outlive a single test, so files kept in one are still there for the next.
 */
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "settings/INIFile.h"
#include "util/MainThreadCheck.h"

namespace {
// The id of a process that has ended.
qint64 endedProcessId()
{
    QProcess child;
    child.start("true", {});
    if (!child.waitForStarted(5000))
        return -1;
    // The id is read before the wait, since processId() is 0 once QProcess has seen the child
    // finish. The wait then reaps the child, so the id no longer stands for it.
    const qint64 pid = child.processId();
    child.waitForFinished(5000);
    return pid;
}

QStringList entries(const QString& folder)
{
    // Sorting lets the tests compare whole lists, and Hidden brings dot files into the check.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

void makeOld(const QString& path)
{
    // ReadWrite creates a missing file and keeps the content of an existing one. Stale2 in the
    // temporary folder comes into being only through this call.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}
}  // namespace

class INIScratchTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_runtime.isValid() && m_temp.isValid());
        QCOMPARE(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700), 0);
    }

    // Copies left by killed launchers go; those of running ones, fresh unmarked ones and other files stay.
    void staleScratchFilesAreRemovedAtStart()
    {
        const ScopedEnvironment runtime{{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())}};
        const ScopedEnvironment temp{{"TMPDIR", QFile::encodeName(m_temp.path())}};
        const qint64 dead = endedProcessId();
        QVERIFY(dead > 0);
        const QString deadName = QString("quillmere-ini-%1-Ab12Cd").arg(dead);
        const QString liveName = QString("quillmere-ini-%1-Ef34Gh").arg(QCoreApplication::applicationPid());
        for (const QString& name :
             {deadName, deadName + ".lock", liveName, liveName + ".lock", QString("quillmere-ini-Fresh1"),
              QString("quillmere-ini-Stale1"), QString("unrelated-1")})
            writeFile(m_runtime.filePath(name), "[General]\nAccountToken=x\n");
        // Neither Fresh1 nor Stale1 carries a process id, so only their age tells them apart. The
        // unrelated file is made old as well, so it has to be kept for its name.
        makeOld(m_runtime.filePath("quillmere-ini-Stale1"));
        makeOld(m_runtime.filePath("unrelated-1"));
        // An older version wrote them straight into the temporary folder.
        writeFile(m_temp.filePath(deadName), "x");
        makeOld(m_temp.filePath("quillmere-ini-Stale2"));

        // Three go from the runtime folder, the dead copy, its lock and Stale1, and two from the
        // temporary folder, the dead copy and Stale2. The dead copies are newly written, so they
        // go by process id, not by age.
        QCOMPARE(INIFile::removeStaleScratchFiles(), 5);
        QStringList kept{"quillmere-ini-Fresh1", liveName, liveName + ".lock", "unrelated-1"};
        // Digits sort before F, so the names with a process id come ahead of Fresh1, as in the
        // folder listing.
        kept.sort();
        QCOMPARE(entries(m_runtime.path()), kept);
        QCOMPARE(entries(m_temp.path()), QStringList());
    }

    // Without a runtime folder no copy of the settings ever sits loose in the shared temporary folder.
    void savingWithoutRuntimeFolderLeavesNothingInTemp()
    {
        const ScopedEnvironment runtime{{"XDG_RUNTIME_DIR", QByteArray()}};
        const ScopedEnvironment temp{{"TMPDIR", QFile::encodeName(m_temp.path())}};
        const QTemporaryDir data;
        INIFile ini;
        ini.set("AccountToken", "secret");
        QVERIFY(ini.saveFile(data.filePath("launcher.cfg")));
        INIFile loaded;
        QVERIFY(loaded.loadFile(data.filePath("launcher.cfg")));
        QCOMPARE(loaded.get("AccountToken", {}).toString(), QString("secret"));
        for (const QString& name : entries(m_temp.path()))
            QVERIFY2(!name.startsWith("quillmere-ini-"), qPrintable(name));
        QCOMPARE(entries(data.path()), QStringList{"launcher.cfg"});
    }

    // Loading parses the text in memory: no copy of the settings is written anywhere, not even for a moment.
    void loadingWritesNoCopy()
    {
        const ScopedEnvironment runtime{{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())}};
        const ScopedEnvironment temp{{"TMPDIR", QFile::encodeName(m_temp.path())}};
        const QTemporaryDir data;
        writeFile(data.filePath("instance.cfg"), "[General]\nConfigVersion=1.3\nAccountToken=secret\n");
        const QStringList runtimeBefore = entries(m_runtime.path());
        const QStringList tempBefore = entries(m_temp.path());
        // Set up after the file is written and before it is loaded, so only the load can trigger
        // it. It also notices a copy that is deleted again, which the listings would miss.
        QFileSystemWatcher watcher({m_runtime.path(), m_temp.path(), data.path()});
        QSignalSpy changes(&watcher, &QFileSystemWatcher::directoryChanged);
        INIFile ini;
        QVERIFY(ini.loadFile(data.filePath("instance.cfg")));
        QCOMPARE(ini.get("AccountToken", {}).toString(), QString("secret"));
        // wait() runs the event loop so that notifications arrive; a passing test takes the full
        // 200 ms.
        QVERIFY(!changes.wait(200));
        QCOMPARE(entries(m_runtime.path()), runtimeBefore);
        QCOMPARE(entries(m_temp.path()), tempBefore);
        QCOMPARE(entries(data.path()), QStringList{"instance.cfg"});
    }

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_temp;
};

QUILL_TEST(INIScratchTest)
#include "INIScratchTest.moc"
