/*
 * Checks how JavaInstallList finds, probes, orders and reports Java runtimes, mostly with shell
 * scripts that stand in for `java`. A test adds scripts to a FakeJavas folder, passes their paths
 * to the list through a settings callback, starts the scan with getLoadTask() and waits for
 * isLoaded() while Qt processes events. The scripts write to a shared log and to pid files, which
 * the tests read back to count runs, overlaps and the order of endings. The callbacks capture the
 * fakes by reference, so the fakes are declared before the list and outlive it.
 */
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <memory>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "java/JavaInstall.h"
#include "java/JavaInstallList.h"

namespace {
// Fake Java executables in one temporary folder, sharing one log: "+ name" when a probe starts one and
// "- name" when it ends.
class FakeJavas
{
public:
    // The root is made canonical so that paths built from it hold no links of the temporary folder
    // itself. m_dir must stay declared before m_root, because members are initialised in that
    // order.
    FakeJavas() : m_root(QFileInfo(m_dir.path()).canonicalFilePath()) {}

    QString path(const QString& relative) const { return m_root + '/' + relative; }

    // A runtime at `relative` that reports `arch` and `version`; "invalid" as arch prints no properties,
    // "failing" exits with 1 after printing them.
    QString add(const QString& relative,
                const QString& arch,
                const QString& version = "17.0.2",
                const QByteArray& sleep = "0")
    {
        // The name is baked into the script, so the log shows this text whichever path or link the
        // script was started through.
        const QString name = QFileInfo(relative).path() + "/" + QFileInfo(relative).fileName();
        // The doubled backslash leaves a literal \n in the script, which its printf turns into a
        // line break.
        QByteArray output =
            "os.arch=" + arch.toUtf8() + "\\njava.version=" + version.toUtf8() + "\\njava.vendor=Fake\\n";
        QByteArray exit = "0";
        // "invalid" still prints java.version; what it leaves out is os.arch and java.vendor.
        if (arch == "invalid")
            output = "java.version=" + version.toUtf8() + "\\n";
        if (arch == "failing")
            exit = "1";
        const QByteArray log = "'" + path("log").toUtf8() + "'";
        // The script logs its start, stores its own pid beside itself, sleeps, logs its end, then
        // prints the properties and exits. A script killed during the sleep leaves a "+" line with
        // no "-" line. The log is opened with >>, so scripts running at the same time add lines
        // instead of overwriting each other's.
        writeFile(path(relative), "#!/bin/sh\necho '+ " + name.toUtf8() + "' >> " + log + "\necho $$ > '" +
                                      path(relative).toUtf8() + ".pid'\nsleep " + sleep + "\necho '- " + name.toUtf8() +
                                      "' >> " + log + "\nprintf '" + output + "'\nexit " + exit + "\n");
        QFile::setPermissions(path(relative), QFile::permissions(path(relative)) | QFile::ExeOwner);
        return path(relative);
    }

    QStringList log() const
    {
        const QByteArray text = readFile(path("log"));
        // The text "<missing>" stands for a log that no script has written yet and counts as zero
        // lines.
        return text == "<missing>" ? QStringList() : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    }
    // Compares whole lines, so "a/java" does not also count "aa/java".
    int runs(const QString& relative) const { return log().count("+ " + relative); }

    // Gives 0 until the script has written its pid, since text that is not a number converts to 0.
    // Callers can therefore poll for a value above 0.
    qint64 pid(const QString& relative) const { return readFile(path(relative) + ".pid").trimmed().toLongLong(); }

    // Places that find nothing on their own; the launcher's Java paths variable names the candidates.
    JavaScanSettings settings(const QStringList& candidates, int probeLimit = 10) const
    {
        JavaScanSettings settings;
        settings.places.systemRoot = path("root");
        settings.places.home = path("home");
        settings.places.managedFolder = path("managed");
        // The paths become one string with the platform's list separator between them, so their
        // order survives and a test can rely on it.
        settings.places.environment.insert(javaPathsVariable(), candidates.join(QDir::listSeparator()));
        settings.probeLimit = probeLimit;
        return settings;
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
};

// Starts a scan and waits for it. A failed check returns from this helper, not from the calling
// test, though the test is still recorded as failed.
void loadList(JavaInstallList& list, int timeoutMs = 20000)
{
    QVERIFY(list.getLoadTask());
    QTRY_VERIFY_WITH_TIMEOUT(list.isLoaded(), timeoutMs);
}

// "path arch version" per row, paths relative to `javas`.
QStringList rows(const JavaInstallList& list, const FakeJavas& javas)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row) {
        const auto java = std::dynamic_pointer_cast<JavaInstall>(list.at(row));
        // path("") is the root with a slash at its end, so removing it turns "<root>/a/java" into
        // "a/java". The cast is used unchecked: every row must be a JavaInstall.
        result << QString("%1 %2 %3")
                      .arg(QString(java->path).remove(javas.path("")), java->architecture,
                           java->javaVersion.toString());
    }
    return result;
}

// Qt's message handler is a plain function that can capture nothing, so the messages go to this
// shared list. A test clears it before capturing.
QStringList s_log;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_log.append(message);
}

BaseVersion::Ptr install(const QString& arch, const QString& version, const QString& path)
{
    return std::make_shared<JavaInstall>(JavaVersion(version), arch, path);
}
}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class JavaInstallListTest : public QObject
{
    Q_OBJECT
private slots:
    void listsTheWorkingRuntimesInOrder_data()
    {
        // An entry is "path arch version". A path alone, such as "missing/java", creates no file
        // but is still passed as a candidate.
        QTest::addColumn<QStringList>("javas");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("two runtimes and a missing path, amd64 first")
            << QStringList{"old/java x86 1.8.0_51", "new/java amd64 17.0.2", "missing/java"}
            << QStringList{"new/java amd64 17.0.2", "old/java x86 1.8.0_51"};
        QTest::newRow("by architecture, then version")
            << QStringList{"a/java x86 1.8.0_51", "b/java amd64 17.0.2", "c/java amd64 1.8.0_51"}
            << QStringList{"c/java amd64 1.8.0_51", "b/java amd64 17.0.2", "a/java x86 1.8.0_51"};
        QTest::newRow("runtimes that do not answer properly are left out")
            << QStringList{"bad/java invalid", "fails/java failing", "good/java aarch64 21"}
            << QStringList{"good/java aarch64 21"};
        QTest::newRow("no candidates") << QStringList{} << QStringList{};
    }
    void listsTheWorkingRuntimesInOrder()
    {
        QFETCH(QStringList, javas);
        QFETCH(QStringList, expected);

        FakeJavas fakes;
        QStringList candidates;
        for (const QString& java : javas) {
            const QStringList parts = java.split(' ');
            // With no third word, value(2) yields an empty string, which is passed on as the
            // version; the default "17.0.2" of add() is not used then.
            candidates << (parts.size() > 1 ? fakes.add(parts[0], parts[1], parts.value(2)) : fakes.path(parts[0]));
        }
        JavaInstallList list(nullptr, false, [&] { return fakes.settings(candidates); });
        loadList(list);

        QCOMPARE(rows(list, fakes), expected);
        // At most one run, not exactly one, because a missing path has none.
        for (const QString& java : javas)
            QVERIFY(fakes.runs(java.section(' ', 0, 0)) <= 1);
    }

    void candidatesThatAreNoProgramAreNotProbed()
    {
        FakeJavas fakes;
        QVERIFY(QDir().mkpath(fakes.path("folder/java")));
        writeFile(fakes.path("plain/java"), "not a program");
        const QStringList candidates = {fakes.path("missing/java"), fakes.path("folder/java"), fakes.path("plain/java"),
                                        fakes.add("good/java", "amd64", "17.0.2")};
        // Must be set before the scan: from here on, a warning with this text fails the test,
        // which catches an attempt to launch one of the three unusable candidates.
        QTest::failOnWarning(QRegularExpression("failed to start"));
        JavaInstallList list(nullptr, false, [&] { return fakes.settings(candidates); });
        loadList(list);

        QCOMPARE(rows(list, fakes), QStringList{"good/java amd64 17.0.2"});
    }

    void probesAFewAtATime()
    {
        FakeJavas fakes;
        QStringList candidates;
        for (int i = 0; i < 30; ++i)
            candidates << fakes.add(QString("jdk-%1/bin/java").arg(i), "amd64", "17.0.2", "1");
        JavaInstallList list(nullptr, false, [&] { return fakes.settings(candidates, 5); });
        loadList(list, 60000);

        QCOMPARE(list.count(), 30);
        int alive = 0;
        int mostAlive = 0;
        for (const QString& line : fakes.log()) {
            // For example, five "+" lines give 5, a "-" then gives 4 and the next "+" gives 5
            // again. A script logs its end shortly before it exits, so this count can fall below
            // the number of live processes but not rise above it.
            alive += line.startsWith('+') ? 1 : -1;
            mostAlive = qMax(mostAlive, alive);
        }
        // With 30 one-second probes, five at a time means about six seconds for the scan.
        QCOMPARE(mostAlive, 5);
        // 30 starts and 30 ends: every probe ran once and to its end.
        QCOMPARE(fakes.log().size(), 60);
    }

    void reportsInTheOrderFoundWhateverOrderProbesEnd()
    {
        FakeJavas fakes;
        // Ends third, second and first.
        const QStringList candidates = {fakes.add("a/java", "amd64", "17.0.2", "0.4"),
                                        fakes.add("b/java", "amd64", "17.0.2", "0.8"),
                                        fakes.add("c/java", "amd64", "17.0.2", "0")};
        JavaInstallList list(nullptr, false, [&] { return fakes.settings(candidates); });
        // The report is written at debug level, so that level has to be on while the scan runs.
        // The accessor returns a const category, hence the cast.
        const_cast<QLoggingCategory&>(javaLogC()).setEnabled(QtDebugMsg, true);
        s_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        list.getLoadTask();
        // qWaitFor returns a result where a QTRY macro would leave the function on a timeout. That
        // way the message handler and the category are reset before the outcome is checked.
        const bool loaded = QTest::qWaitFor([&] { return list.isLoaded(); }, 20000);
        qInstallMessageHandler(previous);
        const_cast<QLoggingCategory&>(javaLogC()).setEnabled(QtDebugMsg, false);
        QVERIFY(loaded);

        const QStringList ended = fakes.log().filter(QRegularExpression("^- "));
        // Sleeps of 0.4, 0.8 and 0 seconds make c end first, then a, then b. This needs all three
        // to run together, which the default limit of 10 allows. It proves that the endings really
        // differed from the candidate order before the report is compared.
        QCOMPARE(ended, QStringList({"- c/java", "- a/java", "- b/java"}));
        const qsizetype found = s_log.indexOf("Found the following valid Java installations:");
        QVERIFY(found >= 0);
        QStringList reported;
        // Only messages after the heading count, so earlier mentions of a path during probing do
        // not disturb the order. A runtime reported twice would make the lists differ.
        for (const QString& line : s_log.mid(found + 1)) {
            for (const QString& candidate : candidates) {
                if (line.contains(candidate))
                    reported << candidate;
            }
        }
        QCOMPARE(reported, candidates);
    }

    void sharesTheRunningScanAndRescansALoadedList()
    {
        FakeJavas fakes;
        const QStringList candidates = {fakes.add("jdk/bin/java", "amd64", "17.0.2", "0.3")};
        JavaInstallList list(nullptr, false, [&] { return fakes.settings(candidates); });
        QCOMPARE(list.loadState(), JavaInstallList::LoadState::NotLoaded);
        QVERIFY(!list.getCurrentTask());

        const Task::Ptr first = list.getLoadTask();
        const Task::Ptr second = list.getLoadTask();
        QVERIFY(first);
        QCOMPARE(second.get(), first.get());
        QCOMPARE(list.getCurrentTask().get(), first.get());
        // The spy is connected before the event loop gets to run, so it sees the end of the scan.
        // Asking twice for the task must still give one success and one run.
        QSignalSpy succeeded(first.get(), &Task::succeeded);
        QTRY_VERIFY_WITH_TIMEOUT(list.isLoaded(), 20000);
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(fakes.runs("jdk/bin/java"), 1);
        QVERIFY(!list.getCurrentTask());

        const Task::Ptr fresh = list.getLoadTask();
        QVERIFY(fresh);
        // `first` is still held here, so its address cannot have been reused and differing
        // pointers do mean a new task.
        QVERIFY(fresh.get() != first.get());
        QCOMPARE(list.loadState(), JavaInstallList::LoadState::Loading);
        // The old rows stay until the new ones replace them.
        QCOMPARE(list.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(list.isLoaded(), 20000);
        QCOMPARE(fakes.runs("jdk/bin/java"), 2);
        QCOMPARE(list.count(), 1);
    }

    void droppingAScanningListStopsItsProbes()
    {
        FakeJavas fakes;
        // The sleep of 15 seconds is longer than the 10 second wait below, so the script cannot
        // pass the test by simply finishing.
        const QStringList candidates = {fakes.add("slow/java", "amd64", "17.0.2", "15")};
        auto list = std::make_unique<JavaInstallList>(nullptr, false, [&] { return fakes.settings(candidates); });
        // The returned task is not kept, so the test holds no reference that could keep the scan
        // alive after the list is gone.
        list->getLoadTask();
        QTRY_VERIFY_WITH_TIMEOUT(fakes.pid("slow/java") > 0, 10000);
        const qint64 pid = fakes.pid("slow/java");

        list.reset();
        // Signal 0 sends nothing and just asks whether the process exists; ESRCH means it does
        // not. A killed process that has not been reaped still exists, so the list's teardown must
        // lead to that as well. errno is read after kill() has failed, in that order.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0 && errno == ESRCH, 10000);
    }

    void managedOnlyProbesOnlyTheManagedFolder()
    {
        FakeJavas fakes;
        fakes.add("managed/java-21/bin/java", "amd64", "21.0.1");
        // This runtime works and is named in the paths variable, so its absence from the rows
        // comes from the `true` passed to the list.
        const QStringList outside = {fakes.add("outside/java", "amd64", "17.0.2")};
        JavaInstallList list(nullptr, true, [&] { return fakes.settings(outside); });
        loadList(list);

        QCOMPARE(rows(list, fakes), QStringList{"managed/java-21/bin/java amd64 21.0.1"});
        QCOMPARE(fakes.runs("outside/java"), 0);
    }

    void probesARuntimeReachedThroughLinksOnce()
    {
        FakeJavas fakes;
        const QString real = fakes.add("jvm/real/bin/java", "amd64", "17.0.2");
        QVERIFY(QFile::link(fakes.path("jvm/real"), fakes.path("jvm/alias")));
        JavaInstallList list(nullptr, false, [&] {
            // Three spellings of one file: through the linked folder, direct, and with a slash at
            // the end. The first one found is the path that gets listed, here the alias.
            return fakes.settings({fakes.path("jvm/alias/bin/java"), real, real + "/"});
        });
        loadList(list);

        QCOMPARE(rows(list, fakes), QStringList{"jvm/alias/bin/java amd64 17.0.2"});
        // Counted under the real name, because that is what the script logs even when started
        // through the alias.
        QCOMPARE(fakes.runs("jvm/real/bin/java"), 1);
    }

    void answersTheModelRoles()
    {
        JavaInstallList list(nullptr, false, [] { return JavaScanSettings(); });
        QList<BaseVersion::Ptr> entries;
        for (int i = 0; i < 6; ++i)
            entries << install("amd64", QString("17.0.%1").arg(i), QString("/jdk-%1/bin/java").arg(i));
        // Replaces 17.0.0, leaving 17.0.1 to 17.0.5 for amd64 and one x86 entry placed first on
        // purpose. updateListData() sorts them, so 17.0.1 lands in row 0 and x86 in row 5.
        entries[0] = install("x86", "1.8.0_51", "/old/bin/java");
        list.updateListData(entries);
        QVERIFY(list.isLoaded());

        const QModelIndex first = list.index(0);
        QCOMPARE(list.data(first, BaseVersionList::VersionRole).toString(), "17.0.1");
        QCOMPARE(list.data(first, BaseVersionList::VersionIdRole).toString(), "17.0.1");
        QCOMPARE(list.data(first, BaseVersionList::PathRole).toString(), "/jdk-1/bin/java");
        QCOMPARE(list.data(first, BaseVersionList::ArchitectureRole).toString(), "amd64");
        QCOMPARE(list.data(first, BaseVersionList::VersionPointerRole).value<BaseVersion::Ptr>(), list.at(0));
        QCOMPARE(list.data(first, BaseVersionList::SortRole).toInt(), 0);
        // The sort value is the negated row, so row 5 gives -5 and earlier rows have higher
        // values.
        QCOMPARE(list.data(list.index(5), BaseVersionList::SortRole).toInt(), -5);
        QCOMPARE(list.data(list.index(5), BaseVersionList::ArchitectureRole).toString(), "x86");
        for (int row = 0; row < list.count(); ++row) {
            // No row is flagged as recommended, even though getRecommended() returns the first
            // one.
            QCOMPARE(list.data(list.index(row), BaseVersionList::RecommendedRole).toBool(), false);
        }
        QVERIFY(!list.data(first, BaseVersionList::TypeRole).isValid());
        QVERIFY(!list.data(QModelIndex(), BaseVersionList::PathRole).isValid());
        // The order of the roles is compared too. SortRole is not among them, although data()
        // answers it.
        QCOMPARE(list.providesRoles(), QList<int>({BaseVersionList::VersionPointerRole, BaseVersionList::VersionIdRole,
                                                   BaseVersionList::VersionRole, BaseVersionList::RecommendedRole,
                                                   BaseVersionList::PathRole, BaseVersionList::ArchitectureRole}));
        QCOMPARE(list.findVersion("17.0.3"), list.at(2));
        QCOMPARE(list.getRecommended(), list.at(0));
    }

    void findsDebiansJava()
    {
        const QFileInfoList installed =
            QDir("/usr/lib/jvm").entryInfoList({"java-17-openjdk-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        QString java;
        for (const QFileInfo& folder : installed) {
            // If several folders match, the last executable one wins. The path is canonical
            // because the scan may list the same runtime under a link; the rows are resolved the
            // same way before comparing.
            if (QFileInfo(folder.filePath() + "/bin/java").isExecutable())
                java = QFileInfo(folder.filePath() + "/bin/java").canonicalFilePath();
        }
        if (java.isEmpty())
            QSKIP("no Debian OpenJDK 17 here");

        QTemporaryDir empty;
        JavaInstallList list(nullptr, false, [&] {
            // systemRoot and the environment keep their defaults, unlike in the fake settings,
            // while home and the managed folder point to places that do not exist. Other runtimes
            // may be listed as well, so the test looks for one row instead of comparing them all.
            JavaScanSettings settings;
            settings.places.home = empty.filePath("home");
            settings.places.managedFolder = empty.filePath("managed");
            return settings;
        });
        loadList(list, 60000);

        bool listed = false;
        for (int row = 0; row < list.count(); ++row) {
            const auto install = std::dynamic_pointer_cast<JavaInstall>(list.at(row));
            if (QFileInfo(install->path).canonicalFilePath() == java) {
                QVERIFY2(install->javaVersion.toString().startsWith("17"), qPrintable(install->javaVersion.toString()));
                listed = true;
            }
        }
        QVERIFY2(listed, qPrintable(java));
    }
};

QUILL_TEST(JavaInstallListTest)
#include "JavaInstallListTest.moc"
