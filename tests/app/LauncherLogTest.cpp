/*
 * Runs the launcher's log against real files, pipes, threads and a forked child, then compares
 * what reached the log file, standard error and the model. Helpers divert descriptor 2 into a file
 * or a pipe, and an installed log then turns Qt messages into lines for those three places. The
 * tests share process-wide state: descriptor 2, Qt's message handler, its message pattern and its
 * filter rules. So a capture is set up before the log is installed and undone after the log ends,
 * and results are often kept in variables and checked once everything is back in place.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/LauncherLog.h"
#include "app/LogLineFormat.h"
#include "base/Installed.h"
#include "filesystem/FileIO.h"
#include "logs/LogModel.h"
#include "util/MainThreadCheck.h"

// The name has to fit the "[a-z.]+" that the whole-line patterns allow for a category, and the
// rule file in loggingRulesFromDataFolder() silences it by this name.
Q_LOGGING_CATEGORY(launcherLogTestC, "launcher.logtest")

namespace {
// Generation 0 is the log of the current start and higher numbers are older starts. The number is
// put into the path pattern, which is then taken relative to the data folder.
QString generationPath(const QString& data, int generation)
{
    return QDir(data).filePath(LauncherLog::logBase().arg(generation));
}

// Copies the texts out, so a test can still compare them after the model has been destroyed.
QStringList rowsOf(const LogModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row)).toString();
    return rows;
}

// Sends standard error into a file for the life of the object.
class StderrCapture
{
public:
    // Works on the descriptor rather than on the stdio stream, so text written straight to
    // descriptor 2 is caught as well as text printed through stderr.
    explicit StderrCapture(const QString& path)
    {
        // Text still in the stdio buffer belongs to the old target; without the flush it would
        // turn up in the captured file.
        std::fflush(stderr);
        // dup2() closes what descriptor 2 referred to, so a duplicate has to hold the original
        // open until the destructor.
        m_saved = dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 now keeps the file open by itself, so the extra descriptor can be closed.
        dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture()
    {
        // Flushed while descriptor 2 is still the file, or the last buffered text would go to the
        // restored target.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    // Duplicate of the original standard error, owned by this object until the destructor puts it
    // back.
    int m_saved = -1;
};

// The launcher opens its log file at start-up too, before its first window.
std::unique_ptr<QFile> openAtStartUp(const QString& dataPath)
{
    // The permission lasts as long as this local object, so it covers the opening of the file and
    // nothing the caller does later.
    MainThreadCheck::AllowedHere startUp;
    return LauncherLog::openCurrent(dataPath);
}

// Installs the handler over a fresh log file and model and removes it again.
class InstalledLauncherLog
{
public:
    // The file is opened first, and the installation starts only in the body, when the file and
    // the model it is given pointers to both exist.
    explicit InstalledLauncherLog(const QString& data) : file(openAtStartUp(data))
    {
        installation.emplace(file.get(), &model);
    }
    // Members are destroyed in reverse order, so the installation ends while the file and the
    // model are still alive. Moving it above them would leave it with dangling pointers.
    std::unique_ptr<QFile> file;
    LogModel model;
    // Optional, so that a test can end the installation early with reset() and still look at the
    // file and the model.
    std::optional<LauncherLog::Installation> installation;
};

// A subclass rather than QThread::create, whose body the thread sanitizer leaves unchecked.
class LoggingWorker final : public QThread
{
protected:
    // Two lines, so the test can check both their place between the main thread's lines and their
    // order among themselves.
    void run() override
    {
        qInfo() << "from worker";
        qInfo() << "worker again";
    }
};

// The launcher rotates its logs before its first window, where disk work on the main thread holds nothing up.
void rotateAtStartUp(const QString& dataPath)
{
    MainThreadCheck::AllowedHere startUp;
    LauncherLog::rotate(dataPath);
}

// Standard error into a pipe that nobody reads until read() is called, or until the test has plainly hung on
// it (then the caller sees how long it was held); the pipe's bytes are kept.
class UnreadStderrPipe
{
public:
    // Diverts descriptor 2 into the pipe and starts the thread that will drain it. That thread
    // first sleeps until read() is called or giveUp has passed, so a caller blocked on the full
    // pipe is released in the end and the test fails on its time limit instead of hanging.
    explicit UnreadStderrPipe(std::chrono::milliseconds giveUp)
    {
        int ends[2];
        // If this fails, m_saved is still -1 and no thread has been started, so restore() finds
        // nothing to undo.
        QVERIFY(::pipe(ends) == 0);
        m_readEnd = ends[0];
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        m_reader = std::thread([this, giveUp] {
            {
                // The lock covers only the wait. Held during the reading, it would block read()
                // inside restore(), which has to go on to close the write end before the reading
                // can finish.
                std::unique_lock lock(m_mutex);
                // The condition is checked before sleeping, so a read() that came before this
                // thread got here is not lost.
                m_readWanted.wait_for(lock, giveUp, [this] { return m_read; });
            }
            char buffer[65536];
            // Ends when read() returns 0, which happens once the last write end is closed, that is
            // when restore() puts the old standard error over descriptor 2.
            for (ssize_t got; (got = ::read(m_readEnd, buffer, sizeof buffer)) > 0;)
                m_bytes.append(buffer, got);
        });
    }
    ~UnreadStderrPipe() { restore(); }

    // Fills the pipe, so the next write into it waits for a reader.
    void fill()
    {
        // With O_NONBLOCK a full pipe makes write() return -1 and ends the loop, where a blocking
        // write would hang here. The old flags must come back afterwards, because the log's own
        // writes are meant to meet a pipe that blocks. The filler stays in the pipe and so becomes
        // part of what restore() returns.
        const int flags = fcntl(STDERR_FILENO, F_GETFL);
        fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
        const QByteArray filler(4096, 'f');
        while (::write(STDERR_FILENO, filler.constData(), size_t(filler.size())) > 0) {
        }
        fcntl(STDERR_FILENO, F_SETFL, flags);
    }
    void read()
    {
        // Setting the flag under the mutex keeps the change from slipping in between the reader's
        // check and its sleep. Calling this more than once does no harm.
        std::lock_guard lock(m_mutex);
        m_read = true;
        m_readWanted.notify_one();
    }
    // Puts standard error back and returns all that reached the pipe.
    QByteArray restore()
    {
        // A second call, such as the destructor's after an explicit restore(), only hands back the
        // bytes already collected.
        if (m_saved < 0)
            return m_bytes;
        // The order matters. The reader is woken first, so the flush cannot block on a full pipe;
        // dup2() then closes the last write end, which gives the reader its end of file; only then
        // can join() return, and the read end is closed once nobody uses it.
        read();
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
        m_reader.join();
        ::close(m_readEnd);
        return m_bytes;
    }

private:
    // Read by the reader thread alone, and closed after that thread has been joined.
    int m_readEnd = -1;
    // Original standard error, or -1 when nothing is diverted, which is how restore() knows it has
    // already run.
    int m_saved = -1;
    std::mutex m_mutex;
    std::condition_variable m_readWanted;
    // Guarded by m_mutex; set once and never cleared, so the pipe cannot go back to being unread.
    bool m_read = false;
    // Filled by the reader thread without a lock, so other threads may look at it only after the
    // join in restore().
    QByteArray m_bytes;
    std::thread m_reader;
};

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds, so 4.9 ms counts as 4. The steady clock keeps a change of the
// system time out of the measured limits.
qint64 msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

const QRegularExpression g_wholeLine(
    R"(^\s*\d+\.\d{3} (Debug|Info|Warning|Critical|Fatal): (\[[a-z.]+\] )?.+ \(.*:\d+\)$)");

// The number in "line <n> " of each line that has one, in file order.
QList<int> numberedLines(const QByteArray& text)
{
    static const QRegularExpression numbered(R"(line (\d+) )");
    QList<int> numbers;
    for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts))
        if (const auto match = numbered.match(line); match.hasMatch())
            numbers << match.captured(1).toInt();
    return numbers;
}

// The counts of the notes of dropped lines added up, or -1 without a note.
int droppedNoted(const QByteArray& text)
{
    // The start value of -1 tells "no note" from a sum. max() lifts it to 0 at the first note
    // only: notes of 30 and 12 take the value from -1 to 30 and then to 42.
    static const QRegularExpression note(R"(Warning: (\d+) lines were not written to this log)");
    int dropped = -1;
    for (auto matches = note.globalMatch(QString::fromUtf8(text)); matches.hasNext();)
        dropped = std::max(dropped, 0) + matches.next().captured(1).toInt();
    return dropped;
}
}  // namespace

// Each test that writes logs makes its own temporary data folder, so the log of one test can't
// turn up as an older generation in another. Slots ending in _data fill the table from which Qt
// Test runs the slot of the same name, once per row.
class LauncherLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The launcher formats its lines itself for speed; they must read exactly as Qt's pattern makes them, bar the
    // clock reading.
    void ownFormatMatchesQtPattern_data()
    {
        // The function column holds full signatures as the compiler writes them, because both
        // formatters have to shorten them alike: return types, templates, lambdas, operators and
        // anonymous namespaces. A default-made QByteArray stands for a field that the message
        // context lacks.
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        const QByteArray method = "void InstanceList::loadList()";
        QTest::newRow("debug, category") << int(QtDebugMsg) << QByteArray("launcher.instance.list") << method << 75
                                         << QString("Loaded instance \"Ä\"");
        QTest::newRow("info, default category") << int(QtInfoMsg) << QByteArray("default") << method << 1 << "plain";
        QTest::newRow("warning, no category") << int(QtWarningMsg) << QByteArray() << method << 12 << "w";
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("x") << method << 3 << "two\nlines";
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("x") << method << 3 << "";
        QTest::newRow("anonymous namespace")
            << int(QtInfoMsg) << QByteArray() << QByteArray("QString {anonymous}::detectConsoleFont()") << 34 << "f";
        QTest::newRow("lambda in template")
            << int(QtDebugMsg) << QByteArray("c")
            << QByteArray("auto Foo<int>::run(const QList<QString>&)::<lambda(int)> [with T = int]") << 9 << "l";
        QTest::newRow("operator") << int(QtDebugMsg) << QByteArray("c")
                                  << QByteArray("bool Key::operator<(const Key&) const") << 9 << "o";
        QTest::newRow("no function") << int(QtDebugMsg) << QByteArray("c") << QByteArray() << 0 << "n";
    }
    void ownFormatMatchesQtPattern()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QByteArray, function);
        QFETCH(int, line);
        QFETCH(QString, message);
        // A null array becomes a null pointer, while an empty one would become a pointer to an
        // empty string. The context only stores the pointers, so the fetched arrays have to
        // outlive it.
        const QMessageLogContext context(nullptr, line, function.isNull() ? nullptr : function.constData(),
                                         category.isNull() ? nullptr : category.constData());
        // Own and Qt lines are formatted at slightly different moments, so the clock is replaced
        // by a fixed letter: "   1.234 Info: plain" becomes "T Info: plain". A leading dim escape
        // of the coloured style goes with it.
        const QRegularExpression clock(R"(^(\033\[2m)?\s*\d+\.\d{3})");
        const auto withoutClock = [&](QString text) { return text.replace(clock, "T"); };
        LogLineFormat format;
        for (const auto& [style, pattern] : {std::pair{LogLineFormat::Style::Plain, LauncherLog::defaultLogFormat()},
                                             std::pair{LogLineFormat::Style::Ansi, LauncherLog::ansiLogFormat()}}) {
            // Twice: the second line takes the function name from the cache.
            for (int round = 0; round < 2; ++round) {
                const QString own = format.format(style, QtMsgType(type), context, message);
                // The pattern is global to the process and qFormatLogMessage() reads it from
                // there, so it has to be set for the style in hand before Qt's line is made.
                qSetMessagePattern(pattern);
                const QString qt = qFormatLogMessage(QtMsgType(type), context, message);
                QCOMPARE(withoutClock(own), withoutClock(qt));
                // replace() changes nothing when the clock is missing, so its presence in the
                // launcher's own line is checked separately.
                QVERIFY2(clock.match(own).hasMatch(), qPrintable(own));
            }
        }
        // Leaves the plain pattern behind rather than the coloured one for whatever formats
        // messages through Qt next.
        qSetMessagePattern(LauncherLog::defaultLogFormat());
    }

    // Each start moves the older logs up by one and writes a fresh generation 0, so after six
    // starts the log of start n is generation 6 - n. Start 6 is at 0, start 2 at 4, and start 1
    // would be at 5, beyond the five that are kept.
    void sixStartsKeepFiveGenerations()
    {
        QTemporaryDir data;
        for (int start = 1; start <= 6; ++start) {
            rotateAtStartUp(data.path());
            auto file = openAtStartUp(data.path());
            QVERIFY(file->isOpen());
            file->write(QByteArray("start ") + QByteArray::number(start) + "\n");
        }
        // The numbers have one digit each, so sorting by name gives the same order as counting up
        // from 0.
        const QStringList files = QDir(data.filePath("logs")).entryList(QDir::Files, QDir::Name);
        QStringList expected;
        for (int generation = 0; generation < 5; ++generation)
            expected << LauncherLog::baseLogFile().arg(generation);
        QCOMPARE(files, expected);
        QCOMPARE(readFixtureFile(generationPath(data.path(), 0)), QByteArray("start 6\n"));
        QCOMPARE(readFixtureFile(generationPath(data.path(), 4)), QByteArray("start 2\n"));
    }

    void oldLogInDataFolderIsTakenOver()
    {
        QTemporaryDir data;
        // A log lying directly in the data folder, not in its "logs" folder. The rotation both
        // moves it there and counts it one start older, which is why generation 2 is looked for as
        // 3.
        writeFixtureFile(data.filePath(LauncherLog::baseLogFile().arg(2)), "old two");
        rotateAtStartUp(data.path());
        QVERIFY(!QFile::exists(data.filePath(LauncherLog::baseLogFile().arg(2))));
        QCOMPARE(readFixtureFile(generationPath(data.path(), 3)), QByteArray("old two"));
    }

    void unwritableFolderFailsToOpen()
    {
        // Permission bits don't stop root from creating files, so the failure could not be
        // provoked.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir data;
        QDir(data.path()).mkdir("logs");
        // Without the write bit the folder can be entered and listed, but no file can be created
        // in it.
        QFile::setPermissions(data.filePath("logs"), QFile::ReadOwner | QFile::ExeOwner);
        auto file = openAtStartUp(data.path());
        // Failure is reported through the returned object: it exists but is not open, and carries
        // the reason as its error string.
        QVERIFY(!file->isOpen());
        QVERIFY(!file->errorString().isEmpty());
    }

    void messagesReachFileModelAndStderr()
    {
        QTemporaryDir data;
        const QString errPath = data.filePath("stderr.txt");
        {
            // Declared before the log, so it is destroyed after it: lines the installation still
            // writes at its end go into the captured file. Both outputs are read only after this
            // block.
            StderrCapture capture(errPath);
            InstalledLauncherLog log(data.path());
            qInfo() << "plain" << QString("value");
            qCWarning(launcherLogTestC) << "categorised";
        }
        const QString fileText = QString::fromUtf8(readFixtureFile(generationPath(data.path(), 0)));
        const QStringList lines = fileText.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression pattern(
            R"(^\s*\d+\.\d{3} (Debug|Info|Warning|Critical|Fatal): (\[[a-z.]+\] )?.+ \(.*:\d+\)$)");
        for (const QString& line : lines)
            QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines[0].contains("Info: plain \"value\""));
        QVERIFY(lines[1].contains("Warning: [launcher.logtest] categorised"));
        QVERIFY(!fileText.contains('\033'));
        const QString errText = QString::fromLocal8Bit(readFixtureFile(errPath));
        // Colours were not switched on, so both outputs must hold the same bytes, clock readings
        // included.
        QCOMPARE(errText, fileText);
    }

    // An installation over another one takes the messages while it lives and gives them back when it ends;
    // the last one's end hands them to the handler from before, and no message reaches a model since gone.
    void installationsGiveTheMessagesBack()
    {
        QTemporaryDir data;
        StderrCapture capture(data.filePath("stderr.txt"));
        QList<QString> earlier;
        // Passing null puts Qt's default handler in place and returns the current one, which is
        // kept so the test can reinstall it at the end.
        const QtMessageHandler before = qInstallMessageHandler(nullptr);
        // A message handler is a plain function pointer, so the lambda below can't capture the
        // local list. It reaches the list through this static pointer instead.
        static QList<QString>* s_earlier = nullptr;
        s_earlier = &earlier;
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { s_earlier->append(message); });
        {
            InstalledLauncherLog outer(data.path());
            QVERIFY(Installed<LauncherLog::Output>::get());
            qInfo() << "outer one";
            {
                QTemporaryDir innerData;
                InstalledLauncherLog inner(innerData.path());
                qInfo() << "inner";
                // Just "inner": the line logged before this installation went to the outer model
                // alone.
                QCOMPARE(rowsOf(inner.model).size(), 1);
            }
            qInfo() << "outer two";
            const QStringList rows = rowsOf(outer.model);
            // "inner" must be missing here, as an inner installation takes messages over instead
            // of sharing them.
            QCOMPARE(rows.size(), 2);
            QVERIFY(rows[0].contains("outer one"));
            QVERIFY(rows[1].contains("outer two"));
        }
        QVERIFY(!Installed<LauncherLog::Output>::get());
        qInfo() << "after";
        qInstallMessageHandler(before);
        // Nothing logged while an installation was alive may have reached the earlier handler, and
        // it must be back in charge once the last one is gone.
        QCOMPARE(earlier, QList<QString>{"after"});
    }

    void ansiColoursOnlyOnStderr()
    {
        QTemporaryDir data;
        const QString errPath = data.filePath("stderr.txt");
        LogModel* model = nullptr;
        {
            StderrCapture capture(errPath);
            InstalledLauncherLog log(data.path());
            log.installation->setAnsiColorConsole(true);
            qWarning() << "coloured";
            // Counted without running the event loop, so a line logged on this thread has to be in
            // the model when the call returns.
            QCOMPARE(log.model.rowCount(), 1);
            QVERIFY(!log.model.data(log.model.index(0)).toString().contains('\033'));
            model = &log.model;
        }
        Q_UNUSED(model);
        // Bold, then yellow, then the short "W:" that the coloured style uses where the plain one
        // writes "Warning:".
        QVERIFY(readFixtureFile(errPath).contains("\033[1m\033[33mW:"));
        QVERIFY(!readFixtureFile(generationPath(data.path(), 0)).contains('\033'));
    }

    void terminalDetection()
    {
        QTemporaryDir data;
        {
            StderrCapture capture(data.filePath("stderr.txt"));
            QVERIFY(!LauncherLog::stderrIsColorTerminal());
        }
        int master = -1;
        int slave = -1;
        // The slave end of a pseudo-terminal counts as a terminal, so the positive case works even
        // where the tests run without one.
        QCOMPARE(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        const int saved = dup(STDERR_FILENO);
        dup2(slave, STDERR_FILENO);
        // Kept in a variable and checked after the cleanup, so that a failure is reported on the
        // real standard error and no descriptor stays open.
        const bool onTerminal = LauncherLog::stderrIsColorTerminal();
        dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(slave);
        ::close(master);
        QVERIFY(onTerminal);
    }

    void workerLinesArriveInOrderOnGuiThread()
    {
        QTemporaryDir data;
        StderrCapture capture(data.filePath("stderr.txt"));
        InstalledLauncherLog log(data.path());
        qInfo() << "first";
        LoggingWorker worker;
        worker.start();
        // wait() blocks this thread without running its event loop. The worker's rows therefore
        // have to find their way into the model, ahead of "last", without help from event
        // processing.
        QVERIFY(worker.wait(5000));
        qInfo() << "last";
        const QStringList rows = rowsOf(log.model);
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows[0].contains("first"));
        QVERIFY(rows[1].contains("from worker"));
        QVERIFY(rows[2].contains("worker again"));
        QVERIFY(rows[3].contains("last"));
    }

    // Debug and information lines are written shortly after, in one go; a warning or a start-up milestone wakes
    // the writer at once and takes every line before it out with it, so the file and standard error never hold
    // one without what led to it.
    void linesReachTheFileSoonAndWarningsAtOnce()
    {
        QTemporaryDir data;
        const QString errPath = data.filePath("stderr.txt");
        StderrCapture capture(errPath);
        InstalledLauncherLog log(data.path());
        const QString logPath = generationPath(data.path(), 0);
        qInfo() << "first";
        qInfo() << "second";
        // Polls, since an information line is written a little after the call returns.
        QTRY_VERIFY_WITH_TIMEOUT(readFixtureFile(logPath).contains("second"), 2000);
        QVERIFY(readFixtureFile(errPath).contains("second"));

        qInfo() << "before the warning";
        qWarning() << "the warning";
        QTRY_VERIFY_WITH_TIMEOUT(readFixtureFile(errPath).contains("the warning"), 2000);
        const QByteArray written = readFixtureFile(logPath);
        // Presence is checked before position: indexOf() returns -1 for missing text, which would
        // pass the comparison below.
        QVERIFY(written.contains("before the warning"));
        QVERIFY(written.indexOf("before the warning") < written.indexOf("Warning: the warning"));

        qInfo() << "before the milestone";
        qInfo().noquote() << "<> Milestone.";
        QTRY_VERIFY_WITH_TIMEOUT(readFixtureFile(errPath).contains("<> Milestone."), 2000);
        QVERIFY(readFixtureFile(logPath).contains("before the milestone"));

        qInfo() << "last words";
        LauncherLog::closeFile();
        // Read without polling: closeFile() must have written the waiting lines by the time it
        // returns.
        QVERIFY(readFixtureFile(logPath).contains("last words"));
    }

    // A thread that logs while another one writes (here into a pipe nobody reads yet) leaves its line to that
    // writer and goes on: the GUI thread never waits for another thread's write.
    void aLineNeverWaitsForAnotherThreadsWrite()
    {
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        std::fflush(stderr);
        const int savedStderr = dup(STDERR_FILENO);
        // Once the extra descriptor is closed, descriptor 2 is the only write end, so putting the
        // old standard error back later is enough to give the reader its end of file.
        dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        QTemporaryDir data;
        bool loggedBesideTheWriter = false;
        {
            InstalledLauncherLog log(data.path());
            // More than the pipe holds: the warning's writer stays in its write until the pipe is read.
            std::thread writer([] { qWarning().noquote() << QString(256 * 1024, 'w'); });
            // Plain waits: this thread must not log (nor run events that might) while the pipe is full.
            const auto waitFor = [](const std::function<bool()>& reached, std::chrono::milliseconds limit) {
                const auto deadline = std::chrono::steady_clock::now() + limit;
                while (!reached() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Asked once more, so a condition met during the last sleep still counts.
                return reached();
            };
            const bool pipeFull = waitFor(
                [&] {
                    int waiting = 0;
                    // FIONREAD gives the bytes waiting in the pipe. At 65536, the usual capacity
                    // on Linux, the pipe is full, and most of the 262144 characters of the warning
                    // are still to come, so its writer must be blocked.
                    return ::ioctl(pipeEnds[0], FIONREAD, &waiting) == 0 && waiting >= 64 * 1024;
                },
                std::chrono::seconds(5));
            std::atomic<bool> logged = false;
            std::thread beside([&] {
                qInfo() << "beside the writer";
                qWarning() << "a warning beside the writer";
                logged = true;
            });
            // Only noted here. Leaving the test now would destroy threads that are still joinable,
            // which terminates the program, and would leave standard error diverted.
            loggedBesideTheWriter = waitFor([&] { return logged.load(); }, std::chrono::seconds(2));
            // Draining the pipe lets the blocked write finish; without it the joins below might
            // never return.
            std::thread reader([end = pipeEnds[0]] {
                char buffer[65536];
                while (::read(end, buffer, sizeof buffer) > 0) {
                }
            });
            writer.join();
            beside.join();
            // Closed while the reader is still draining, so the lines left to the writer can get
            // out. Restoring standard error then closes the write end, and only after that can the
            // reader be joined.
            LauncherLog::closeFile();
            std::fflush(stderr);
            dup2(savedStderr, STDERR_FILENO);
            ::close(savedStderr);
            reader.join();
            ::close(pipeEnds[0]);
            QVERIFY(pipeFull);
        }
        QVERIFY(loggedBesideTheWriter);
        const QByteArray written = readFixtureFile(generationPath(data.path(), 0));
        QVERIFY(written.indexOf("wwww") < written.indexOf("beside the writer"));
        QVERIFY(written.indexOf("beside the writer") < written.indexOf("a warning beside the writer"));
    }

    // Lines from many threads at once reach the file whole and in one order, the same on standard error and in
    // the model, each thread's lines in the order it logged them.
    void linesFromManyThreadsArriveWholeAndInOrder()
    {
        // Within what the model keeps.
        constexpr int threads = 8;
        // 8 threads with 120 lines each make 960 lines. One digit is enough for the thread number,
        // which the pattern further down relies on.
        constexpr int perThread = 120;
        QTemporaryDir data;
        const QString errPath = data.filePath("stderr.txt");
        QStringList rows;
        {
            StderrCapture capture(errPath);
            InstalledLauncherLog log(data.path());
            std::vector<std::thread> loggers;
            for (int t = 0; t < threads; ++t)
                loggers.emplace_back([t] {
                    for (int i = 0; i < perThread; ++i) {
                        const QString padding(i % 300, QChar('a' + t));
                        // Every seventh line is a warning, so lines that wake the writer at once
                        // are mixed with lines that may wait, and the order has to hold across
                        // both.
                        if (i % 7 == 0)
                            qWarning().noquote() << QString("thread %1 line %2 ").arg(t).arg(i) << padding;
                        else
                            qInfo().noquote() << QString("thread %1 line %2 ").arg(t).arg(i) << padding;
                    }
                });
            for (std::thread& logger : loggers)
                logger.join();
            // Unlike a plain comparison this runs the event loop while it waits, so rows passed
            // over from the other threads can arrive.
            QTRY_COMPARE_WITH_TIMEOUT(log.model.rowCount(), threads * perThread, 10000);
            rows = rowsOf(log.model);
            LauncherLog::closeFile();
        }
        const QByteArray fileText = readFixtureFile(generationPath(data.path(), 0));
        const QStringList lines = QString::fromUtf8(fileText).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threads * perThread);
        // The same texts at the same positions: file and model must agree on one order even
        // between threads.
        QCOMPARE(lines, rows);
        QCOMPARE(readFixtureFile(errPath), fileText);
        static const QRegularExpression origin(R"(thread (\d) line (\d+) +(\w*) \()");
        // The number expected next from each thread. Threads may interleave freely, but each must
        // count 0, 1, 2 and so on without a gap or a repeat.
        QList<int> next(threads, 0);
        for (const QString& line : lines) {
            QVERIFY2(g_wholeLine.match(line).hasMatch(), qPrintable(line));
            const auto match = origin.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const int thread = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[thread]);
            QCOMPARE(match.captured(3).size(), next[thread] % 300);
            ++next[thread];
        }
    }

    // A standard error that nobody drains never holds up the GUI thread that logs: lines past what the queue
    // holds are dropped, their count is noted in the log, and the rest arrive whole and in order, the same on
    // both outputs once the pipe is read.
    void aStuckStandardErrorNeverHoldsTheCaller_data()
    {
        // The prefix turns an information line into a start-up milestone, which takes the path of
        // lines that wake the writer at once.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("warnings") << int(QtWarningMsg) << QString();
        QTest::newRow("critical lines") << int(QtCriticalMsg) << QString();
        QTest::newRow("start-up milestones") << int(QtInfoMsg) << QString("<> ");
        // Written a little later, in one go; the tests' rules silence debug lines.
        QTest::newRow("information lines") << int(QtInfoMsg) << QString();
    }
    void aStuckStandardErrorNeverHoldsTheCaller()
    {
        QFETCH(int, type);
        QFETCH(QString, prefix);
        // Four times what the queue holds, in both outputs together.
        constexpr int lineCount = 2048;
        // 2048 lines of 8 KiB come to 16 MiB of padding, far beyond what a pipe takes, so the
        // writer is soon stuck.
        const QString padding(8 * 1024, 'p');
        QTemporaryDir data;
        qint64 longestCall = 0;
        qint64 allCalls = 0;
        QByteArray toStderr;
        {
            // Six seconds is more than the four allowed below for all calls. If logging did wait
            // for the pipe, the test would get free again and fail on the measured time.
            UnreadStderrPipe pipe(std::chrono::seconds(6));
            InstalledLauncherLog log(data.path());
            const auto start = Clock::now();
            for (int i = 0; i < lineCount; ++i) {
                const auto before = Clock::now();
                const QString text = QString("%1line %2 ").arg(prefix).arg(i) + padding;
                // The type is a run-time value from the table, while each Qt logging macro stands
                // for one fixed type.
                switch (type) {
                    case QtWarningMsg:
                        qWarning().noquote() << text;
                        break;
                    case QtCriticalMsg:
                        qCritical().noquote() << text;
                        break;
                    default:
                        qInfo().noquote() << text;
                        break;
                }
                longestCall = std::max(longestCall, msSince(before));
            }
            allCalls = msSince(start);
            // The pipe has to be drained before the log is closed, so that closing can write out
            // the queue. Standard error is restored last, when nothing more is to be written into
            // the pipe.
            pipe.read();
            LauncherLog::closeFile();
            toStderr = pipe.restore();
        }
        QVERIFY2(longestCall < 500, qPrintable(QString("one line held the caller %1 ms").arg(longestCall)));
        QVERIFY2(allCalls < 4000, qPrintable(QString("the lines held the caller %1 ms").arg(allCalls)));
        const QByteArray fileText = readFixtureFile(generationPath(data.path(), 0));
        const QList<int> written = numberedLines(fileText);
        const int dropped = droppedNoted(fileText);
        QVERIFY2(dropped > 0, "no note of the dropped lines");
        // Every line is either written or counted in a note: with 700 written, the notes must add
        // up to 1348.
        QCOMPARE(written.size() + dropped, lineCount);
        QVERIFY(written.size() >= 100);
        // The first line finds an empty queue, so it can't be among the dropped ones.
        QCOMPARE(written.first(), 0);
        // Gaps are fine where lines were dropped; going backwards is not.
        QVERIFY(std::is_sorted(written.cbegin(), written.cend()));
        for (const QString& line : QString::fromUtf8(fileText).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(g_wholeLine.match(line).hasMatch(), qPrintable(line.left(200)));
        // The notes of dropped lines are included, so both outputs must have lost the same lines
        // at the same places.
        QCOMPARE(toStderr, fileText);
    }

    // At the end every line logged reaches the file, within a bound even while standard error is stuck.
    void theEndWritesEverything_data()
    {
        // closeFirst picks which of the two ways to end the log is timed, closing the file or
        // ending the installation; stuck picks whether standard error takes any bytes meanwhile.
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<bool>("stuck");
        QTest::newRow("file closed") << true << false;
        QTest::newRow("installation ends") << false << false;
        QTest::newRow("file closed, standard error stuck") << true << true;
        QTest::newRow("installation ends, standard error stuck") << false << true;
    }
    void theEndWritesEverything()
    {
        QFETCH(bool, closeFirst);
        QFETCH(bool, stuck);
        // Less than wakes the writer before the end.
        constexpr int lineCount = 400;
        QTemporaryDir data;
        qint64 endMs = 0;
        QByteArray toStderr;
        {
            // Longer than the six seconds allowed for the end, so an end that waited for a reader
            // would overrun its limit and fail.
            UnreadStderrPipe pipe(std::chrono::seconds(10));
            if (stuck)
                pipe.fill();
            else
                pipe.read();
            {
                // Sits in a block of its own, so the log is gone before the pipe is taken away
                // from standard error.
                InstalledLauncherLog log(data.path());
                const auto start = Clock::now();
                for (int i = 0; i < lineCount; ++i)
                    qInfo().noquote() << QString("line %1 ").arg(i) << QString(100, 'e');
                if (closeFirst)
                    LauncherLog::closeFile();
                else
                    log.installation.reset();
                // Covers the logging and the end together, but not the destruction of the file and
                // the model.
                endMs = msSince(start);
            }
            toStderr = pipe.restore();
        }
        QVERIFY2(endMs < 6000, qPrintable(QString("the end took %1 ms").arg(endMs)));
        QList<int> expected(lineCount);
        std::iota(expected.begin(), expected.end(), 0);
        const QByteArray fileText = readFixtureFile(generationPath(data.path(), 0));
        // Numbers 0 to 399, each once and in order; a stuck standard error must not cost the file
        // a single line.
        QCOMPARE(numberedLines(fileText), expected);
        QCOMPARE(droppedNoted(fileText), -1);
        // In the stuck cases the pipe also carries the filler, so its bytes can't equal the file.
        if (!stuck)
            QCOMPARE(toStderr, fileText);
    }

    // A fatal line reaches standard error before the process ends, even where the writer thread is gone (a
    // forked child keeps only the thread that forked).
    void aFatalLineReachesStandardError()
    {
        QTemporaryDir data;
        StderrCapture capture(data.filePath("stderr.txt"));
        InstalledLauncherLog log(data.path());
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // Forked after the log is installed, so the child inherits the handler but not the thread
        // that normally writes for it.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child is meant to abort, which should not leave a core dump behind.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // A forked child inherits signal handlers; with the default action the abort ends it
            // by the signal, as the last check expects.
            std::signal(SIGABRT, SIG_DFL);
            ::dup2(ends[1], STDERR_FILENO);
            ::close(ends[0]);
            // Normally doesn't return. Should it do so, _exit() ends the child without running the
            // parent's destructors or the remaining tests, and the signal check below fails.
            qFatal("the last words");
            ::_exit(0);
        }
        ::close(ends[1]);
        QByteArray got;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Worked out anew in each round, so many short reads share one limit of ten seconds
            // instead of each getting its own.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd end{ends[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&end, 1, int(left.count())) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            // Zero is the end of file. It can come because the parent has closed its own write
            // end, leaving the child's as the last ones.
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        ::close(ends[0]);
        int status = 0;
        // With WNOHANG, 0 means the child is still running. It is then killed and waited for, so
        // that it neither outlives the test nor stays behind as a zombie.
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        QVERIFY2(got.contains("Fatal: the last words"), got.constData());
        QVERIFY(WIFSIGNALED(status));
    }

    void loggingRulesFromDataFolder()
    {
        QTemporaryDir data;
        writeFixtureFile(data.filePath("qtlogging.ini"), "[Rules]\nlauncher.logtest.debug=false\n");
        {
            StderrCapture capture(data.filePath("stderr.txt"));
            InstalledLauncherLog log(data.path());
            // Applied with the log already installed, so the messages about loading the rules land
            // in the file, where they are checked below.
            LauncherLog::applyLoggingRules(LauncherLog::readLoggingRules(data.path(), data.filePath("program"), false));
            qCDebug(launcherLogTestC) << "silenced";
            // Filter rules hold for the whole process, so they are cleared before other tests use
            // the same category.
            QLoggingCategory::setFilterRules(QString());
        }
        const QString text = QString::fromUtf8(readFixtureFile(generationPath(data.path(), 0)));
        QVERIFY(text.contains("Loading logging rules from:"));
        // The rule is echoed indented and in quotes, without the section heading.
        QVERIFY(text.contains("     \"launcher.logtest.debug=false\""));
        QVERIFY(!text.contains("silenced"));
    }
};

QUILL_TEST(LauncherLogTest)
#include "LauncherLogTest.moc"
