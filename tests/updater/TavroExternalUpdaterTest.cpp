#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "DiskQueuesSettled.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "updater/TavroExternalUpdater.h"
#include "updater/UpdaterPrompts.h"
#include "util/MainThreadCheck.h"

namespace {
// Records what the updater shows and answers offers from a script.
class FakePrompts final : public UpdaterPrompts
{
public:
    struct Message
    {
        Icon icon;
        QString title;
        QString text;
        QString details;
    };
    void checkStarted(bool visible) override { busyShown.append(visible); }
    void checkEnded() override { ++checksEnded; }
    void showMessage(Icon icon, const QString& title, const QString& text, const QString& details) override
    {
        messages.append({icon, title, text, details});
    }
    int offerUpdate(const QString& current, const QString& available, const QString& notes) override
    {
        offers.append({current, available, notes});
        return offerAnswer;
    }
    void quit() override { ++quits; }

    QList<bool> busyShown;
    int checksEnded = 0;
    QList<Message> messages;
    QList<QStringList> offers;
    int offerAnswer = RemindLater;
    int quits = 0;
};

// An application folder with a fake updater program and a data folder beside it.
class UpdaterFolders
{
public:
    bool isValid() const { return m_dir.isValid() && QDir().mkpath(appFolder()) && QDir().mkpath(dataFolder()); }
    QString appFolder() const { return m_dir.filePath("app"); }
    QString dataFolder() const { return m_dir.filePath("data"); }
    QString settingsFile() const { return QDir(dataFolder()).filePath("tavrolauncher_update.cfg"); }
    // What the launcher reads on the pool at start, read here.
    TavroExternalUpdater::Stored stored() const
    {
        const MainThreadCheck::AllowedHere settingUp;
        return TavroExternalUpdater::readStored(dataFolder());
    }

    // The fake records each run's arguments as one line, then runs `body` (a shell snippet).
    bool writeProgram(const QString& body)
    {
        QFile script(TavroExternalUpdater::programPath(appFolder()));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(QString("#!/bin/sh\n"
                             "printf '%s|' \"$@\" >> '%1/runs'\n"
                             "echo >> '%1/runs'\n"
                             "%2\n")
                         .arg(m_dir.path(), body)
                         .toUtf8());
        script.close();
        return script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    QStringList runs() const
    {
        QFile file(m_dir.filePath("runs"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void writeSettings(const QByteArray& text)
    {
        QFile file(settingsFile());
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

private:
    QTemporaryDir m_dir;
};

const QString g_offerOutput =
    "echo 'Name: Quillmere Launcher 1.2.3'; echo 'Tag: v1.2.3'; echo 'Released: 2026-12-01T10:00:00Z'; "
    "echo '## Notes'; echo '- faster'; exit 100";

// A settings file that keeps automatic checks from starting while a test runs.
const QByteArray g_quietSettings = "[General]\nauto_check=false\n";
}  // namespace

class TavroExternalUpdaterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsItsSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("beta");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("timerSeconds");
        QTest::newRow("missing file") << QByteArray() << false << true << 86400.0 << 0;
        const QString tenHoursAgo = QDateTime::currentDateTime().addSecs(-36000).toString(Qt::ISODate);
        QTest::newRow("last check 10 h ago")
            << ("[General]\nlast_check=" + tenHoursAgo.toLatin1() + "\n") << false << true << 86400.0 << 50400;
        const QString longAgo = QDateTime::currentDateTime().addDays(-3).toString(Qt::ISODate);
        QTest::newRow("overdue") << ("[General]\nlast_check=" + longAgo.toLatin1() + "\n") << false << true << 86400.0
                                 << 0;
        QTest::newRow("interval not an integer")
            << QByteArray("[General]\nupdate_interval=often\nallow_beta=true\n") << true << true << 86400.0 << 0;
        QTest::newRow("automatic off") << g_quietSettings << false << false << 86400.0 << -1;
    }
    void readsItsSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, beta);
        QFETCH(bool, automatic);
        QFETCH(double, interval);
        QFETCH(int, timerSeconds);
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        if (!settings.isEmpty())
            folders.writeSettings(settings);
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        QCOMPARE(updater.getBetaAllowed(), beta);
        QCOMPARE(updater.getAutomaticallyChecksForUpdates(), automatic);
        QCOMPARE(updater.getUpdateCheckInterval(), interval);
        QCOMPARE(updater.autoCheckTimer().isActive(), timerSeconds >= 0);
        if (timerSeconds >= 0)
            QVERIFY(qAbs(updater.autoCheckTimer().interval() / 1000 - timerSeconds) <= 2);
    }

    void optionsPersist()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        FakePrompts prompts;
        {
            TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0",
                                         folders.stored());
            updater.setBetaAllowed(true);
            updater.setUpdateCheckInterval(7200);
        }
        // The next start reads what the pool wrote.
        QVERIFY(diskQueuesSettled());
        TavroExternalUpdater again(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        QVERIFY(again.getBetaAllowed());
        QCOMPARE(again.getUpdateCheckInterval(), 7200.0);
    }

    // Each option the settings page applies rewrites and syncs the updater's file: on the pool, never while the
    // window waits.
    void optionsAreWrittenOnThePool()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        const QByteArray before = readFixtureFile(folders.settingsFile());
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        {
            std::optional<ThreadPoolBlocker> blocker(std::in_place);
            QVERIFY(blocker->isBlocking());
            updater.setUpdateCheckInterval(3600);
            updater.setBetaAllowed(true);
            QCOMPARE(readFixtureFile(folders.settingsFile()), before);
        }
        QVERIFY(diskQueuesSettled());
        QSettings stored(folders.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value("auto_check").toBool(), false);
        QCOMPARE(stored.value("update_interval").toDouble(), 3600.0);
        QCOMPARE(stored.value("allow_beta").toBool(), true);
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("details");
        QTest::newRow("no update, automatic") << "exit 0" << false << QString() << QString() << QString();
        QTest::newRow("no update, by the user") << "exit 0" << true << "No Update Available"
                                                << "You are running the latest version." << QString();
        QTest::newRow("check failed") << "echo 'no network' >&2; exit 1" << false << "Update Check Error"
                                      << "There was an error running the update check."
                                      << "no network\n";
        QTest::newRow("unknown code") << "echo out; echo err >&2; exit 7" << true << "Unknown Update Error"
                                      << "The updater exited with an unknown condition.\nExit Code: 7"
                                      << "StdOut: out\n\nStdErr: err\n";
    }
    // The program gets exactly the check arguments; each outcome says what the Part says, and counts as a check.
    void checkOutcomes()
    {
        QFETCH(QString, body);
        QFETCH(bool, byUser);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, details);
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        QVERIFY(folders.writeProgram(body));
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        if (byUser)
            updater.checkForUpdates();
        else
            QMetaObject::invokeMethod(&updater, "autoCheckTimerFired");
        QVERIFY(updater.isChecking());
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);

        const QString data = QDir(folders.dataFolder()).absolutePath();
        QCOMPARE(folders.runs(), QStringList{"--check-only|--dir|" + data + "|--debug|"});
        QCOMPARE(prompts.busyShown, QList<bool>{byUser});
        QCOMPARE(prompts.checksEnded, 1);
        if (title.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
        } else {
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages[0].title, title);
            QCOMPARE(prompts.messages[0].text, text);
            QCOMPARE(prompts.messages[0].details, details);
        }
        QVERIFY(diskQueuesSettled());
        QSettings stored(folders.settingsFile(), QSettings::IniFormat);
        const QDateTime lastCheck = QDateTime::fromString(stored.value("last_check").toString(), Qt::ISODate);
        QVERIFY(qAbs(lastCheck.secsTo(QDateTime::currentDateTime())) < 5);
    }

    // The program's output is split on the pool, not here: with the pool taken the check waits for it, and its
    // end still has every line.
    void checkOutputIsSplitOffThisThread()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        QVERIFY(folders.writeProgram("echo 'no network' >&2; sleep 1; echo 'try later' >&2; exit 1"));
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!folders.runs().isEmpty(), 10000);
        ThreadPoolBlocker blocker;
        QVERIFY(blocker.isBlocking());
        QVERIFY(
            !blocker.endsWithoutThePool([&] { QTest::qWaitFor([&] { return !updater.isChecking(); }, 8000); }, 4000));
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].title, QString("Update Check Error"));
        QCOMPARE(prompts.messages[0].details, QString("no network\ntry later\n"));
        QVERIFY(diskQueuesSettled());
    }

    void betaAddsPreRelease()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings("[General]\nauto_check=false\nallow_beta=true\n");
        QVERIFY(folders.writeProgram("exit 0"));
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
        QVERIFY(folders.runs().value(0).endsWith("|--debug|--pre-release|"));
    }

    void offers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariant>("storedSkip");
        QTest::addColumn<int>("quits");
        QTest::newRow("skip") << int(UpdaterPrompts::Skip) << QVariant(true) << 0;
        QTest::newRow("remind later") << int(UpdaterPrompts::RemindLater) << QVariant() << 0;
        QTest::newRow("closed") << 0 << QVariant() << 0;
        QTest::newRow("install") << int(UpdaterPrompts::Install) << QVariant() << 1;
    }
    void offers()
    {
        QFETCH(int, answer);
        QFETCH(QVariant, storedSkip);
        QFETCH(int, quits);
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings + "[skip]\nv1.2.3=true\n");
        QVERIFY(folders.writeProgram("case \"$1\" in --check-only) " + g_offerOutput + ";; esac; exit 0"));
        FakePrompts prompts;
        prompts.offerAnswer = answer;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        // A check the user starts offers a skipped version again.
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);

        QCOMPARE(prompts.offers.size(), 1);
        QCOMPARE(prompts.offers[0], (QStringList{"1.0.0", "Quillmere Launcher 1.2.3", "## Notes\n- faster\n"}));
        QVERIFY(diskQueuesSettled());
        QSettings stored(folders.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value("skip/v1.2.3").isValid(), storedSkip.isValid());
        if (storedSkip.isValid())
            QCOMPARE(stored.value("skip/v1.2.3").toBool(), true);
        // The install is looked at and started on the pool.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.quits, quits, 5000);
        if (quits) {
            const QString data = QDir(folders.dataFolder()).absolutePath();
            QTRY_COMPARE_WITH_TIMEOUT(folders.runs().size(), 2, 5000);
            QCOMPARE(folders.runs()[1], "--dir|" + data + "|--install-version|v1.2.3|");
        } else {
            // The answer decides the next automatic check of this run too.
            QMetaObject::invokeMethod(&updater, "autoCheckTimerFired");
            QTRY_COMPARE_WITH_TIMEOUT(folders.runs().size(), 2, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
            QCOMPARE(prompts.offers.size(), storedSkip.isValid() ? 1 : 2);
        }
    }

    void automaticChecksHonourSkipsAndGames()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings + "[skip]\nv1.2.3=true\n");
        QVERIFY(folders.writeProgram(g_offerOutput));
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());

        QMetaObject::invokeMethod(&updater, "autoCheckTimerFired");
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
        QVERIFY(prompts.offers.isEmpty());

        // While a game runs the automatic check waits; it runs once the game ended.
        QSettings(folders.settingsFile(), QSettings::IniFormat).remove("skip");
        TavroExternalUpdater unskipped(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        unskipped.setUpdatesAllowed(false);
        QMetaObject::invokeMethod(&unskipped, "autoCheckTimerFired");
        QVERIFY(!unskipped.isChecking());
        QCOMPARE(folders.runs().size(), 1);
        unskipped.setUpdatesAllowed(true);
        QVERIFY(unskipped.isChecking());
        QTRY_VERIFY_WITH_TIMEOUT(!unskipped.isChecking(), 10000);
        QCOMPARE(prompts.offers.size(), 1);
    }

    // An installer that cannot start leaves the launcher running and says so.
    void installThatCannotStartKeepsTheLauncher()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        QVERIFY(folders.writeProgram("rm -f \"$0\"; " + g_offerOutput));
        FakePrompts prompts;
        prompts.offerAnswer = UpdaterPrompts::Install;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
        QCOMPARE(prompts.offers.size(), 1);
        // The installer is looked at and started on the pool, after the check ended.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, 10000);
        QCOMPARE(prompts.quits, 0);
        QCOMPARE(prompts.messages[0].title, QString("Update Failed"));
    }

    void installIsRefusedWhileAGameRuns()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        QVERIFY(folders.writeProgram(g_offerOutput));
        FakePrompts prompts;
        prompts.offerAnswer = UpdaterPrompts::Install;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        updater.setUpdatesAllowed(false);
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
        QCOMPARE(prompts.offers.size(), 1);
        QCOMPARE(prompts.quits, 0);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].title, QString("Update Not Installed"));
        QTest::qWait(100);
        QCOMPARE(folders.runs().size(), 1);
    }

    void programThatIsNoExecutableFileIsNotRun_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << 0;
        QTest::newRow("not executable") << 1;
        QTest::newRow("a folder") << 2;
    }
    void programThatIsNoExecutableFileIsNotRun()
    {
        QFETCH(int, kind);
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        const QString program = TavroExternalUpdater::programPath(folders.appFolder());
        if (kind == 1) {
            QVERIFY(folders.writeProgram("exit 0"));
            QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
        } else if (kind == 2) {
            QVERIFY(QDir().mkpath(program));
        }
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        updater.checkForUpdates();
        // The program is looked at on the pool: the answer comes later, and the check runs meanwhile.
        QVERIFY(updater.isChecking());
        QVERIFY(prompts.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 5000);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].title, QString("Update Check Failed"));
        QVERIFY(prompts.messages[0].text.startsWith("Failed to start after 5 seconds\nReason: "));
        QVERIFY(folders.runs().isEmpty());
    }

    // An updater that goes mid-check kills its program and leaves it to end by itself: the program is gone soon
    // after, and nothing reaches the prompts.
    void goingMidCheckKillsTheProgram()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        const QString pidFile = QDir(folders.dataFolder()).filePath("pid");
        QVERIFY(folders.writeProgram(QString("echo $$ > '%1'; exec sleep 30").arg(pidFile)));
        FakePrompts prompts;
        auto updater = std::make_unique<TavroExternalUpdater>(&prompts, folders.appFolder(), folders.dataFolder(),
                                                              "1.0.0", folders.stored());
        updater->checkForUpdates();
        QString pid;
        const auto readPid = [&pidFile] {
            const MainThreadCheck::AllowedHere fixtureRead;
            QFile file(pidFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!(pid = readPid()).isEmpty(), 10000);
        QVERIFY(QFileInfo::exists("/proc/" + pid));
        updater.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists("/proc/" + pid), 5000);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(prompts.checksEnded, 0);
    }

    // A program that outlives the finish limit is killed without the event loop stalling meanwhile.
    void hangingProgramIsKilled()
    {
        UpdaterFolders folders;
        QVERIFY(folders.isValid());
        folders.writeSettings(g_quietSettings);
        QVERIFY(folders.writeProgram("echo partial; exec sleep 30"));
        FakePrompts prompts;
        TavroExternalUpdater updater(&prompts, folders.appFolder(), folders.dataFolder(), "1.0.0", folders.stored());
        updater.setTimeLimits(5000, 500);

        QElapsedTimer clock;
        qint64 longestGap = 0;
        qint64 last = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        ticker.start(10);
        updater.checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), 10000);
        QVERIFY2(longestGap < 100, qPrintable(QString::number(longestGap)));
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].title, QString("Update Check Failed"));
        QCOMPARE(prompts.messages[0].text,
                 QString("Updater failed to close 60 seconds\nReason: Process operation timed out."));
        QVERIFY(prompts.messages[0].details.contains("partial"));
    }
};

QUILL_TEST(TavroExternalUpdaterTest)
#include "TavroExternalUpdaterTest.moc"
