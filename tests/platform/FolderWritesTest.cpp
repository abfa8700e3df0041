/*
 * Watches real folders with Platform::FolderWrites and records its fileWritten signal in a
 * QSignalSpy. The writes happen on the test's own thread, so their signals are expected only once
 * a wait runs the event loop. Where inotify watches are counted, the number is compared with one
 * taken before watching began.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "InotifyFacts.h"
#include "TestRegistry.h"
#include "platform/FolderWrites.h"

namespace {
// The file is closed when the function returns, so each call is a finished write to whoever
// watches the folder.
bool put(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Keeps the order and any repeats of the signals, so comparing with a list also checks that no
// path was told twice.
QStringList told(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& call : spy)
        paths.append(call.at(0).toString());
    return paths;
}
}  // namespace

class FolderWritesTest : public QObject
{
    Q_OBJECT
private slots:
    // Written over in place, written anew and moved in: each told once per round, by its absolute path. A
    // file of a folder inside, a folder made and a file moved out are not told.
    void tellsTheFilesWrittenInTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("watched/inner")));
        // Both files are made before the watch begins, so their creation can't be among the paths
        // told.
        QVERIFY(put(dir.filePath("watched/old.png"), "old"));
        QVERIFY(put(dir.filePath("outside.part"), "new"));
        Platform::FolderWrites writes;
        QVERIFY(writes.watch(dir.filePath("watched")));
        QSignalSpy spy(&writes, &Platform::FolderWrites::fileWritten);

        const QString watched = QDir(dir.filePath("watched")).absolutePath();
        QVERIFY(put(watched + "/old.png", "over in place"));
        // The event loop doesn't run between the two writes, so both belong to one round and must
        // give a single signal.
        QVERIFY(put(watched + "/old.png", "and again"));
        QVERIFY(put(watched + "/inner/deeper.png", "not this folder's"));
        QVERIFY(QDir().mkpath(watched + "/made"));
        // std::rename moves the file in one step or fails, while QFile::rename may fall back to
        // copying, which would be a write in the folder and not a move.
        QCOMPARE(std::rename(QFile::encodeName(dir.filePath("outside.part")).constData(),
                             QFile::encodeName(watched + "/moved.png").constData()),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(told(spy), (QStringList{watched + "/old.png", watched + "/moved.png"}), 5000);

        spy.clear();
        QVERIFY(QFile::rename(watched + "/moved.png", dir.filePath("away.png")));
        QVERIFY(put(dir.filePath("away.png"), "elsewhere"));
        // A signal that must not come can't be waited for, so the event loop gets a short time in
        // which a wrong one would show.
        QTest::qWait(50);
        QVERIFY(spy.isEmpty());
    }

    void aNewFolderTakesThePlaceOfTheOld()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("a")));
        QVERIFY(QDir().mkpath(dir.filePath("b")));
        Platform::FolderWrites writes;
        QVERIFY(writes.watch(dir.filePath("a")));
        QVERIFY(writes.watch(dir.filePath("b")));
        QCOMPARE(writes.folder(), QDir(dir.filePath("b")).absolutePath());
        QSignalSpy spy(&writes, &Platform::FolderWrites::fileWritten);
        // Written first, so if the old folder were still watched its path would come before
        // "y.png" and break the exact list.
        QVERIFY(put(dir.filePath("a/x.png"), "x"));
        QVERIFY(put(dir.filePath("b/y.png"), "y"));
        QTRY_COMPARE_WITH_TIMEOUT(told(spy), QStringList{writes.folder() + "/y.png"}, 5000);
        QVERIFY(!writes.watch(dir.filePath("missing")));
    }

    // Stopped, or given no folder, it tells nothing more and holds no watch, while its descriptor stays open.
    void stoppedItHoldsNoWatch_data()
    {
        QTest::addColumn<bool>("byEmptyFolder");
        QTest::newRow("stop") << false;
        QTest::newRow("no folder") << true;
    }
    void stoppedItHoldsNoWatch()
    {
        QFETCH(bool, byEmptyFolder);
        QTemporaryDir dir;
        Platform::FolderWrites writes;
        const int before = inotifyWatches();
        QVERIFY(writes.watch(dir.path()));
        QCOMPARE(inotifyWatches(), before + 1);
        if (byEmptyFolder)
            QVERIFY(!writes.watch(QString()));
        else
            writes.stop();
        QCOMPARE(inotifyWatches(), before);
        QCOMPARE(writes.folder(), QString());
        // The spy stays in place while watching starts again, so the last comparison also shows
        // that "late.png" isn't told afterwards.
        QSignalSpy spy(&writes, &Platform::FolderWrites::fileWritten);
        QVERIFY(put(dir.filePath("late.png"), "late"));
        QTest::qWait(50);
        QVERIFY(spy.isEmpty());
        QVERIFY(writes.watch(dir.path()));
        QVERIFY(put(dir.filePath("later.png"), "later"));
        QTRY_COMPARE_WITH_TIMEOUT(told(spy), QStringList{writes.folder() + "/later.png"}, 5000);
    }
};

QUILL_TEST(FolderWritesTest)
#include "FolderWritesTest.moc"
