/*
 * Checks that disk work on the main thread is reported, and that the test runner turns such a
 * report into a failed test. The first slot swaps in a recording reporter and runs each piece of
 * work in an allowed scope, on another thread, and then unprotected on the main thread. The second
 * starts this same test program as a child process, so that a failure it expects does not fail the
 * current run. An environment variable tells the child that it may do the offending work.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <thread>

#include "TestRegistry.h"
#include "filesystem/FileCopy.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathFacts.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedFile.h"
#include "settings/INIFile.h"
#include "settings/INISettingsObject.h"
#include "util/MainThreadCheck.h"

using DiskWork = std::function<void(const QString& folder)>;
// Lets QVariant carry the functions, which the test table needs to store them and QFETCH needs to
// read them back.
Q_DECLARE_METATYPE(DiskWork)

namespace {
constexpr char g_childSwitch[] = "QUILL_MAIN_THREAD_CANARY_CHILD";

// Goes through QFile because FS::write would add a report of its own. A failed check in here
// returns from this function only, and the calling work carries on.
void writePlain(const QString& path, qsizetype size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(size, 'x')), qint64(size));
}

// The list has no lock: the test joins its worker thread before it reads the list.
QStringList g_reported;
void recordReport(const char* work)
{
    g_reported.append(QString::fromLatin1(work));
}

// Records what the check reports while it lives, in place of the runner's reporter.
class ReportRecorder final
{
public:
    // Clearing here keeps reports from an earlier row out of the current one.
    ReportRecorder() : m_previous(MainThreadCheck::setReporter(&recordReport)) { g_reported.clear(); }
    // Restoring in the destructor also covers a slot that a failed QCOMPARE leaves early.
    ~ReportRecorder() { MainThreadCheck::setReporter(m_previous); }
    Q_DISABLE_COPY_MOVE(ReportRecorder)

private:
    MainThreadCheck::Reporter m_previous;
};
}  // namespace

// Started by the canary below: does disk work on the main thread outside any allowed scope.
class MainThreadDiskWorkChild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesAFolderOnTheMainThread()
    {
        // Without the switch in the environment the slot skips itself, so naming this class on the
        // command line by hand does no disk work.
        if (!qEnvironmentVariableIsSet(g_childSwitch))
            QSKIP("Only run by MainThreadCheckTest");
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("gone"));
        QVERIFY(FS::deletePath(dir.filePath("gone")));
    }
};
// The name has to match the argument theRunnerFailsTheTestThatDidIt passes to the child process.
static const bool mainThreadDiskWorkChildRegistered = QuillTest::registerTestClass(
    "MainThreadDiskWorkChild",
    [] { return new MainThreadDiskWorkChild; },
    false);

class MainThreadCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The file-system helpers that touch the disk report on the main thread, outside an allowed scope only.
    void helpersReportDiskWorkOnTheMainThread_data()
    {
        // Each piece of work runs three times in the same folder, so it has to cope with the files
        // its earlier runs left behind.
        QTest::addColumn<DiskWork>("work");
        QTest::addColumn<QString>("reported");
        // Reads are reported by size: 256 KiB is reported, while the 100 bytes of the next row are
        // not.
        QTest::newRow("large read") << DiskWork([](const QString& dir) {
            writePlain(dir + "/large", 256 * 1024);
            FS::read(dir + "/large");
        }) << "a read of a file";
        QTest::newRow("small read") << DiskWork([](const QString& dir) {
            writePlain(dir + "/small", 100);
            FS::read(dir + "/small");
        }) << QString();
        QTest::newRow("removal") << DiskWork([](const QString& dir) {
            QDir(dir).mkdir("gone");
            FS::deletePath(dir + "/gone");
        }) << "a removal";
        QTest::newRow("copy") << DiskWork([](const QString& dir) {
            writePlain(dir + "/from", 10);
            FS::copy copy(dir + "/from", dir + "/to");
            // The target already exists from the second run on, so the copy has to be allowed to
            // replace it.
            copy.setOverwrite(true);
            copy();
        }) << "a copy";
        QTest::newRow("synced write") << DiskWork([](const QString& dir) { FS::write(dir + "/written", "x"); })
                                      << "a synced write of a file";
        QTest::newRow("path look") << DiskWork([](const QString& dir) { FS::lookAtPath(dir); }) << "look at a path";
        QTest::newRow("executable resolution")
            << DiskWork([](const QString&) { FS::ResolveExecutable("sh"); }) << "resolve an executable";
        // A settings file is reported even at 100 bytes, a size at which a plain read is not.
        QTest::newRow("settings file") << DiskWork([](const QString& dir) {
            writePlain(dir + "/small.cfg", 100);
            INIFile().loadFile(dir + "/small.cfg");
        }) << "reading a settings file";
        // Constructing the object is enough for a report, even though the file does not exist.
        QTest::newRow("settings object over a file")
            << DiskWork([](const QString& dir) { INISettingsObject settings(dir + "/missing.cfg"); })
            << "reading a settings file";
        QTest::newRow("settings text in memory")
            << DiskWork([](const QString&) { INIFile().loadFile(QByteArray("A=1\n")); }) << QString();
        // The file leaves scope without a commit, and it is this dropping that gets reported. The
        // next row commits and expects no report.
        QTest::newRow("staged file dropped") << DiskWork([](const QString& dir) {
            StagedFile file(dir + "/dropped", StagedFile::Sync::Never);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }) << "dropping a staged file";
        QTest::newRow("staged file published") << DiskWork([](const QString& dir) {
            StagedFile file(dir + "/published", StagedFile::Sync::Never);
            file.open(QIODevice::WriteOnly);
            file.write("x");
            file.commit();
        }) << QString();
    }
    void helpersReportDiskWorkOnTheMainThread()
    {
        QFETCH(DiskWork, work);
        QFETCH(QString, reported);
        QTemporaryDir dir;
        ReportRecorder recorder;
        {
            // The scope object lasts until the closing brace, so the later runs are no longer
            // covered by it.
            const MainThreadCheck::AllowedHere allowed;
            work(dir.path());
        }
        QCOMPARE(g_reported, QStringList());
        // This run has no allowed scope; being off the main thread is what keeps it silent. The
        // join comes before the comparison and before the captured references go away.
        std::thread([&work, &dir] { work(dir.path()); }).join();
        QCOMPARE(g_reported, QStringList());
        work(dir.path());
        // A helper built on others may be reported by them too; its own report comes first.
        QCOMPARE(g_reported.isEmpty(), reported.isEmpty());
        // value(0) gives an empty string for an empty list, so the rows that expect no report pass
        // here too.
        QCOMPARE(g_reported.value(0), reported);
    }

    // Such work fails the test that did it, unless the tests' switch is set to 0; then it is only logged.
    void theRunnerFailsTheTestThatDidIt_data()
    {
        // A null value leaves the switch unset.
        QTest::addColumn<QByteArray>("switchValue");
        QTest::addColumn<bool>("failing");
        QTest::newRow("switch unset") << QByteArray() << true;
        QTest::newRow("switch on") << QByteArray("1") << true;
        QTest::newRow("switch off") << QByteArray("0") << false;
    }
    void theRunnerFailsTheTestThatDidIt()
    {
        QFETCH(QByteArray, switchValue);
        QFETCH(bool, failing);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(g_childSwitch, "1");
        // The child starts from a copy of this process's environment, so a switch set for the
        // outer run has to be removed explicitly to test the unset case.
        if (!switchValue.isNull())
            env.insert("QUILL_FAIL_MAIN_THREAD_DISK_WORK", QString::fromLatin1(switchValue));
        else
            env.remove("QUILL_FAIL_MAIN_THREAD_DISK_WORK");
        child.setProcessEnvironment(env);
        // Warnings and test results may use different output channels; merging them lets one read
        // find both.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"MainThreadDiskWorkChild"});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        // The warning is expected in all three rows, including the one where the switch keeps the
        // test from failing.
        QVERIFY2(output.contains(QByteArray(MainThreadCheck::warning) + " a removal"), output.constData());
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2((child.exitCode() != 0) == failing, output.constData());
        QCOMPARE(output.contains("FAIL!  : MainThreadDiskWorkChild::removesAFolderOnTheMainThread()"), failing);
    }
};

QUILL_TEST(MainThreadCheckTest)
#include "MainThreadCheckTest.moc"
