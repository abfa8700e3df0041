/*
 * Runs a copy of the stub program in temporary installation folders and checks what it starts,
 * what it prints and how it exits. A test first builds an `Installation`, writes `current.ini` and
 * adds fake launchers as its case needs, then calls `runStub`, which returns the exit code, error
 * text and run time. The fakes are shell scripts that outlive the stub, so they report through
 * files in the installation folder, and the tests read those files back. The last test looks only
 * at the libraries that the program links.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "TestRegistry.h"

namespace {
// The macro must expand to a string literal, since `QStringLiteral` accepts nothing else.
const QString g_stubProgram = QStringLiteral(QUILL_STUB_PROGRAM);
const QString g_english = "Quillmere Launcher could not start. Run its installer again.";
const QString g_french = QString::fromUtf8("Le Launcher Quillmere ne démarre pas. Relancez son installateur.");

// An installation folder with a copy of the stub (it finds its folder through its own path) and fake
// launchers that record their arguments and working folder.
class Installation
{
public:
    // Does the set-up as well as the check: the stub is copied here, so call it once, before
    // `runStub`. A second call fails because `QFile::copy` does not overwrite an existing file.
    bool isValid()
    {
        return m_dir.isValid() && QFile::copy(g_stubProgram, stub()) &&
               QFile::setPermissions(stub(), QFile::permissions(stub()) | QFile::ExeOwner);
    }
    QString stub() const { return m_dir.filePath("launch-stub"); }
    // Canonical, with symbolic links resolved, to match the `pwd -P` that a fake records. A
    // temporary folder reached through a link would otherwise compare unequal.
    QString path() const { return QDir(m_dir.path()).canonicalPath(); }
    QString recordPath(const QString& name) const { return m_dir.filePath(name); }

    void writeIni(const QByteArray& text)
    {
        QFile file(m_dir.filePath("current.ini"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // A fake launcher of `version` that records, then sleeps `sleepSeconds`.
    bool addLauncher(const QString& version, int sleepSeconds = 0)
    {
        const QString folder = m_dir.filePath("versions/" + version);
        if (!QDir().mkpath(folder))
            return false;
        QFile script(folder + "/quillmere-launcher");
        if (!script.open(QIODevice::WriteOnly))
            return false;
        const QString records = m_dir.path();
        // The script drops its output first, so nothing it prints after that can mix with the
        // stub's error output. It touches `started` only after `pid`, `cwd` and `args` are
        // written, so once that file exists the other records are complete. Keep that order when
        // adding a record.
        script.write(QString("#!/bin/sh\n"
                             "exec >/dev/null 2>&1\n"
                             "echo $$ > '%1/pid'\n"
                             "pwd -P > '%1/cwd'\n"
                             "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > '%1/args'\n"
                             "touch '%1/started'\n"
                             "sleep %2\n")
                         .arg(records)
                         .arg(sleepSeconds)
                         .toUtf8());
        script.close();
        return script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    bool launcherStarted() const { return QFile::exists(recordPath("started")); }
    QString read(const QString& name) const
    {
        QFile file(recordPath(name));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    QStringList recordedArguments() const
    {
        // Each argument is followed by the separator, so the split leaves one empty piece at the
        // end, which is removed. Arguments `a` and an empty one give `a`, empty, empty, and the
        // first two remain. With no arguments the file is empty, the split gives a single empty
        // piece and the result is an empty list.
        QStringList arguments = read("args").split("\n--\n");
        arguments.removeLast();
        return arguments;
    }
    ~Installation()
    {
        // A fake that still sleeps goes with the test.
        bool ok = false;
        // This body runs before `m_dir` is destroyed, so the file can still be read. If no fake
        // ran, the text is empty and `ok` is false. Zero and negative numbers are excluded because
        // `kill` would signal whole process groups for them.
        const qint64 pid = read("pid").trimmed().toLongLong(&ok);
        if (ok && pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }

private:
    QTemporaryDir m_dir;
};

struct StubRun
{
    // Stays -1 when the stub did not start, ran out of time or crashed, so it matches neither of
    // the codes 0 and 1 that the tests expect.
    int exitCode = -1;
    QString errorOutput;
    qint64 elapsedMs = 0;
};

StubRun runStub(const Installation& installation,
                const QStringList& arguments,
                const QMap<QString, QString>& environment = {{"LANG", "C.UTF-8"}})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The locale of the machine running the tests must not choose the message, so these are
    // removed before the caller's values go in. An empty map therefore runs the stub with none of
    // the three set.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(name);
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    // Somewhere else, so a launcher started in the right folder shows it was given that folder.
    process.setWorkingDirectory(QDir::tempPath());
    QElapsedTimer timer;
    timer.start();
    process.start(installation.stub(), arguments);
    StubRun run;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.elapsedMs = timer.elapsed();
    // After a crash `exitCode()` has no meaning, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errorOutput = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}
}  // namespace

// Qt Test runs a slot once for each row made by the slot of the same name ending in `_data`.
// `QFETCH` finds columns by name and type, so change both slots together.
class LaunchStubTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsTheCurrentLauncher_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("arguments");
        // Arguments that would change if they were joined into one command line or passed through
        // a shell: the empty one would vanish, `*` and `$HOME` would expand, and `with space`
        // would split.
        const QStringList awkward{"--dir", "with space", "\"quoted\"", "", "*", "it's", "$HOME", "-l"};
        QTest::newRow("plain") << QByteArray("[Launcher]\nVersion=1.2.3\n") << "1.2.3" << awkward;
        // The version is also the folder name, so it has to be used as text. Turned into numbers
        // it would be 1.2.30, for which no folder exists.
        QTest::newRow("leading zeros") << QByteArray("[Launcher]\nVersion=01.002.30\n") << "01.002.30" << awkward;
        QTest::newRow("no arguments") << QByteArray("[Launcher]\nVersion=0.2.10\n") << "0.2.10" << QStringList();
        // 30 + 1 + 15 + 1 + 15 = 62 characters, the longest version accepted here; the refusal
        // rows hold one of 63.
        const QString longest = QString(30, '1') + "." + QString(15, '2') + "." + QString(15, '3');
        QTest::newRow("62 characters") << ("[Launcher]\nVersion=" + longest.toLatin1() + "\n") << longest
                                       << QStringList{"x"};
        QTest::newRow("names ignore case, blanks, other sections")
            << QByteArray("; installed\n[Other]\nVersion=9.9.9\n[ launcher ]\r\n  version = 1.2.3 \r\n") << "1.2.3"
            << QStringList{"a"};
    }
    // The launcher gets the stub's arguments unchanged, in the stub's folder, and the stub does not wait.
    void startsTheCurrentLauncher()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, version);
        QFETCH(QStringList, arguments);
        Installation installation;
        QVERIFY(installation.isValid());
        installation.writeIni(ini);
        // The fake sleeps for five seconds, so a stub that waited for it would miss the one-second
        // limit below.
        QVERIFY(installation.addLauncher(version, 5));
        QVERIFY(installation.addLauncher("9.9.9"));

        const StubRun run = runStub(installation, arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.elapsedMs < 1000, qPrintable(QString::number(run.elapsedMs)));
        QCOMPARE(run.errorOutput, QString());
        // The stub may exit before the fake has written anything, so this polls, and the records
        // are read only afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(installation.launcherStarted(), 5000);
        QCOMPARE(installation.recordedArguments(), arguments);
        QCOMPARE(installation.read("cwd").trimmed(), installation.path());
    }

    void refusesWithTheInstallerMessage_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("writeIni");
        QTest::addColumn<QString>("launcherVersion");
        // The same text goes into the ini file and names the folder of an installed fake. The
        // refusal then has to come from the version's form, not from a missing program.
        const auto row = [](const char* name, const QByteArray& value) {
            QTest::newRow(name) << ("[Launcher]\nVersion=" + value + "\n") << true << QString::fromLatin1(value);
        };
        row("two groups", "1.2");
        row("four groups", "1.2.3.4");
        row("empty group", "1..3");
        row("leading stop", ".1.2");
        row("trailing stop", "1.2.");
        row("letter", "v1.2.3");
        row("commas", "1,2,3");
        row("suffix", "1.2.3-beta");
        row("parent folder", "../1.2.3");
        row("63 characters", QByteArray(31, '1') + "." + QByteArray(15, '2') + "." + QByteArray(15, '3'));
        row("empty", "");
        QTest::newRow("missing file") << QByteArray() << false << "1.2.3";
        QTest::newRow("missing section") << QByteArray("[Other]\nVersion=1.2.3\n") << true << "1.2.3";
        QTest::newRow("missing key") << QByteArray("[Launcher]\nRelease=1.2.3\n") << true << "1.2.3";
        // The version is well formed, but only 4.5.6 is installed.
        QTest::newRow("missing program") << QByteArray("[Launcher]\nVersion=1.2.3\n") << true << "4.5.6";
    }
    void refusesWithTheInstallerMessage()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, writeIni);
        QFETCH(QString, launcherVersion);
        Installation installation;
        QVERIFY(installation.isValid());
        if (writeIni)
            installation.writeIni(ini);
        // The `empty` row installs nothing, as its text names no version folder.
        if (!launcherVersion.isEmpty())
            QVERIFY(installation.addLauncher(launcherVersion));

        const StubRun run = runStub(installation, {"--show"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errorOutput, g_english);
        // A launcher started in spite of the message would need a moment to leave its mark.
        QTest::qWait(50);
        QVERIFY(!installation.launcherStarted());
    }

    void speaksTheUsersLanguage_data()
    {
        // A flat list of names and values in turn, which the test pairs up again.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("message");
        QTest::newRow("LANG French") << QStringList{"LANG", "fr_FR.UTF-8"} << g_french;
        QTest::newRow("LC_MESSAGES French") << QStringList{"LANG", "en_US.UTF-8", "LC_MESSAGES", "fr_CA"} << g_french;
        // `LC_ALL` outranks `LANG`, so the French value must have no effect.
        QTest::newRow("LC_ALL decides") << QStringList{"LANG", "fr_FR.UTF-8", "LC_ALL", "C"} << g_english;
        QTest::newRow("German") << QStringList{"LANG", "de_DE.UTF-8"} << g_english;
        QTest::newRow("none") << QStringList{} << g_english;
    }
    void speaksTheUsersLanguage()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, message);
        // No ini file and no launcher are added, so every row ends in the refusal whose language
        // is tested.
        Installation installation;
        QVERIFY(installation.isValid());
        QMap<QString, QString> env;
        for (int i = 0; i + 1 < environment.size(); i += 2)
            env.insert(environment[i], environment[i + 1]);
        const StubRun run = runStub(installation, {}, env);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.errorOutput, message);
    }

    void linksNoQtLibrary()
    {
        const QString ldd = QStandardPaths::findExecutable("ldd");
        if (ldd.isEmpty())
            QSKIP("ldd is not installed");
        QProcess process;
        process.start(ldd, {g_stubProgram});
        QVERIFY(process.waitForFinished(10000));
        const QString libraries = QString::fromUtf8(process.readAllStandardOutput());
        // Shows that `ldd` really listed libraries; with empty output the next check would pass
        // without proving anything.
        QVERIFY(libraries.contains("libc.so"));
        QVERIFY2(!libraries.contains("libQt"), qPrintable(libraries));
    }
};

QUILL_TEST(LaunchStubTest)
#include "LaunchStubTest.moc"
