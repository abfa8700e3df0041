/*
 * Checks how start-up reacts to the marker files of an updater in the data folder. The tests write
 * markers into a temporary folder of their own, and UpdaterMarkers::find gathers what is there.
 * Several then pass those findings to answerUpdaterMarkers, whose bool says whether start-up goes
 * on. A MessageBoxAnswerer, built before that call with the buttons to press, answers the boxes
 * and records their titles and texts. An ignored marker may disappear later than the answer, so
 * its removal is waited for instead of checked at once.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/UpdaterMarkers.h"
#include "app/gui/UpdaterMarkerCheck.h"
#include "filesystem/FileIO.h"
#include "platform/WorkPool.h"

namespace {
// Searches the top-level widgets because answerUpdaterMarkers hands back a bool and no pointer to
// the report. Hidden boxes are passed over, so null means that no such report is showing.
QMessageBox* openUpdateSucceededBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowTitle() == "Update Succeeded")
            return box;
    }
    return nullptr;
}
}  // namespace

class UpdaterMarkersTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs raw file content with the values expected of it; a key missing from the
    // content is expected back as an empty string or an invalid time.
    void lockFileValues_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("validTime");
        QTest::newRow("all keys")
            << "timestamp=2024-05-01T10:20:30\nfrom=1.0\nto=1.1\ntarget=/opt/launcher\ndata_path=/data\n"
            << "1.0"
            << "/opt/launcher" << true;
        // Keys match in any case, and the last line needs no newline after it.
        QTest::newRow("upper-case keys") << "TIMESTAMP=2024-05-01T10:20:30\nFrom=1.0\nTARGET=/t"
                                         << "1.0"
                                         << "/t" << true;
        // The split is at the first equals sign: "from=a=b=c" gives the key from and the value
        // a=b=c.
        QTest::newRow("value keeps later equals signs") << "from=a=b=c\ntarget=x"
                                                        << "a=b=c"
                                                        << "x" << false;
        // The line without an equals sign, the blank line and the unknown key leave the result
        // alone, and they do not end the parsing before the second from.
        QTest::newRow("last occurrence wins, odd lines ignored") << "from=old\njunk line\n\nfrom=new\nother=1"
                                                                 << "new"
                                                                 << "" << false;
        // A time that cannot be parsed makes the timestamp invalid and nothing else: the from on
        // the next line is still taken.
        QTest::newRow("bad timestamp") << "timestamp=yesterday\nfrom=1"
                                       << "1"
                                       << "" << false;
    }
    void lockFileValues()
    {
        QFETCH(QString, content);
        QFETCH(QString, from);
        QFETCH(QString, target);
        QFETCH(bool, validTime);
        QTemporaryDir dir;
        const QString path = dir.filePath("lock");
        writeFixtureFile(path, content.toUtf8());
        const UpdateLockInfo info = read_lock_File(path);
        QCOMPARE(info.from, from);
        QCOMPARE(info.target, target);
        QCOMPARE(info.timestamp.isValid(), validTime);
    }

    void noMarkersLetStartUpGoOn()
    {
        QTemporaryDir data;
        MessageBoxAnswerer answerer({});
        QVERIFY(answerUpdaterMarkers(data.path(), UpdaterMarkers::find(data.path())));
        QVERIFY(answerer.titles().isEmpty());
    }

    void ignoredLockShowsItsValuesAndGoes()
    {
        QTemporaryDir data;
        const QString lock = UpdaterMarkers::lockPath(data.path());
        writeFixtureFile(lock, "timestamp=2024-05-01T10:20:30\nfrom=1.0\nto=1.1\ntarget=/opt/launcher\ndata_path=/d\n");
        MessageBoxAnswerer answerer({QMessageBox::Ignore});
        QVERIFY(answerUpdaterMarkers(data.path(), UpdaterMarkers::find(data.path())));
        QCOMPARE(answerer.titles(), QStringList{"Update In Progress"});
        const QString text = answerer.texts().first();
        // The box has to quote the lock's values and name both the lock file and the log, so each
        // part is looked for separately and a missing one is named in the failure.
        for (const QString& part : {QString("Timestamp: 2024-05-01T10:20:30"), QString("from version 1.0 to 1.1"),
                                    QString("Target install path: /opt/launcher"), QString("Data Path: /d"),
                                    QFileInfo(lock).absoluteFilePath(), UpdaterMarkers::logPath(data.path())})
            QVERIFY2(text.contains(part), qPrintable(part));
        // The wait polls and keeps processing events for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(lock), 5000);
    }

    // Both kinds of marker share one body: the lock column picks the marker's path, and title is
    // the one box expected for it.
    void abortedMarkerStopsStartUpAndStays_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QString>("title");
        QTest::newRow("lock") << true << "Update In Progress";
        QTest::newRow("failure") << false << "Update Failed";
    }
    void abortedMarkerStopsStartUpAndStays()
    {
        QFETCH(bool, lock);
        QFETCH(QString, title);
        QTemporaryDir data;
        const QString marker = lock ? UpdaterMarkers::lockPath(data.path()) : UpdaterMarkers::failurePath(data.path());
        // The marker is empty on purpose: for a lock too, its presence alone must bring up the
        // box.
        writeFixtureFile(marker, "");
        // The success marker is not looked at once start-up stops.
        writeFixtureFile(UpdaterMarkers::successPath(data.path()), "");
        MessageBoxAnswerer answerer({QMessageBox::Abort});
        QVERIFY(!answerUpdaterMarkers(data.path(), UpdaterMarkers::find(data.path())));
        QCOMPARE(answerer.titles(), QStringList{title});
        // Lets work queued on the pool end first; a removal still waiting there could otherwise
        // delete the marker after the checks below had passed.
        QVERIFY(Platform::workPool()->waitForDone(5000));
        QVERIFY(QFileInfo::exists(marker));
        QVERIFY(QFileInfo::exists(UpdaterMarkers::successPath(data.path())));
        QVERIFY(!openUpdateSucceededBox());
    }

    void ignoredFailureIsFollowedBySuccessReport()
    {
        QTemporaryDir data;
        QDir(data.path()).mkpath("logs");
        writeFixtureFile(UpdaterMarkers::logPath(data.path()), "updater says hello");
        writeFixtureFile(UpdaterMarkers::failurePath(data.path()), "");
        writeFixtureFile(UpdaterMarkers::successPath(data.path()), "");
        // One answer is enough for two markers, because the failure asks a question while the
        // success report is a box that waits for nobody.
        MessageBoxAnswerer answerer({QMessageBox::Ignore});
        QVERIFY(answerUpdaterMarkers(data.path(), UpdaterMarkers::find(data.path())));
        QCOMPARE(answerer.titles(), QStringList{"Update Failed"});
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(UpdaterMarkers::failurePath(data.path())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(UpdaterMarkers::successPath(data.path())), 5000);
        // The success report does not block.
        QMessageBox* box = openUpdateSucceededBox();
        QVERIFY(box);
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->detailedText(), QString("updater says hello"));
        // Left open, the box would stay among the top-level widgets, where a later search could
        // find it.
        box->close();
    }

    // The log an updater leaves can grow without bound: the details hold its end, from a whole line on, and a
    // lock file larger than any lock is reported with empty values.
    void onlyTheLogsEndIsRead()
    {
        QTemporaryDir data;
        QDir(data.path()).mkpath("logs");
        // The log is 11 bytes longer than the limit, so its last maxLogText bytes begin inside the
        // run of x. That broken line is dropped and "last line\n" remains.
        QByteArray log = QByteArray(UpdaterMarkers::maxLogText, 'x') + "\nlast line\n";
        writeFixtureFile(UpdaterMarkers::logPath(data.path()), log);
        // This file is 9 bytes over the limit. Its first line would parse, yet from must come back
        // empty: an oversized lock is not read in part.
        writeFixtureFile(UpdaterMarkers::lockPath(data.path()),
                         "from=1.0\n" + QByteArray(UpdaterMarkers::maxLockSize, '#'));
        const UpdaterMarkerFindings found = UpdaterMarkers::find(data.path());
        QVERIFY(found.lock);
        QCOMPARE(found.lock->from, QString());
        QCOMPARE(found.logText, QString("last line\n"));
        QVERIFY(!found.failed);
        QVERIFY(!found.succeeded);
    }

    // A log by itself is no finding: logText stays empty unless a marker gives a reason to read
    // it.
    void withoutMarkersTheLogIsNotRead()
    {
        QTemporaryDir data;
        QDir(data.path()).mkpath("logs");
        writeFixtureFile(UpdaterMarkers::logPath(data.path()), "old news");
        const UpdaterMarkerFindings found = UpdaterMarkers::find(data.path());
        QVERIFY(!found.lock && !found.failed && !found.succeeded);
        QCOMPARE(found.logText, QString());
    }
};

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
QUILL_TEST(UpdaterMarkersTest)
#include "UpdaterMarkersTest.moc"
