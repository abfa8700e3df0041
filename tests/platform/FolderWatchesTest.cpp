#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <memory>

#include "InotifyFacts.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "platform/FolderWatches.h"

namespace {
// Watches are added by the thread that found the folders, never the main one.
QStringList addElsewhere(Platform::FolderWatches& watches, const QStringList& folders)
{
    return std::async(std::launch::async,
                      [set = watches.set(), folders] { return Platform::FolderWatches::add(*set, folders); })
        .get();
}

QStringList told(const QSignalSpy& spy)
{
    QStringList folders;
    for (const QList<QVariant>& call : spy)
        folders.append(call.at(0).toString());
    return folders;
}
}  // namespace

class FolderWatchesTest : public QObject
{
    Q_OBJECT
private slots:
    void watchesFoldersOnlyAndNeverThroughALink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("watched");
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("a link to a folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("nothing") << "missing" << false;
    }
    void watchesFoldersOnlyAndNeverThroughALink()
    {
        QFETCH(QString, name);
        QFETCH(bool, watched);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("folder")));
        QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("link")));
        writeFixtureFile(dir.filePath("file"), "x");
        Platform::FolderWatches watches;
        const int before = inotifyWatches();
        const QStringList asked{dir.filePath(name)};
        QCOMPARE(addElsewhere(watches, asked), watched ? asked : QStringList());
        QCOMPARE(watches.folders(), watched ? asked : QStringList());
        QCOMPARE(inotifyWatches() - before, watched ? 1 : 0);
        // Asked again, nothing more is watched.
        QCOMPARE(addElsewhere(watches, asked), QStringList());
        QCOMPARE(inotifyWatches() - before, watched ? 1 : 0);
    }

    // Entries made, written and removed in a folder are told by its name; a folder that goes is no longer watched.
    void tellsTheFolderThatChanged()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("busy")));
        QVERIFY(QDir().mkpath(dir.filePath("quiet")));
        Platform::FolderWatches watches;
        const QString busy = dir.filePath("busy");
        QCOMPARE(addElsewhere(watches, {busy, dir.filePath("quiet")}).size(), 2);
        QSignalSpy spy(&watches, &Platform::FolderWatches::folderChanged);
        writeFixtureFile(busy + "/a.jar", "a");
        writeFixtureFile(busy + "/b.jar", "b");
        QVERIFY(QFile::remove(busy + "/a.jar"));
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 5000);
        QTest::qWait(50);
        const QStringList folders = told(spy);
        QCOMPARE(QSet<QString>(folders.cbegin(), folders.cend()), QSet<QString>{busy});

        QVERIFY(QDir(busy).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(watches.folders(), QStringList{dir.filePath("quiet")}, 5000);
    }

    // Once dropped, every watch is gone and none is added, also by a search still running.
    void droppedWatchesStayDropped()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("a")));
        QVERIFY(QDir().mkpath(dir.filePath("b")));
        Platform::FolderWatches watches;
        const int before = inotifyWatches();
        QCOMPARE(addElsewhere(watches, {dir.filePath("a")}).size(), 1);
        QCOMPARE(inotifyWatches() - before, 1);
        watches.drop();
        QCOMPARE(inotifyWatches(), before);
        QCOMPARE(addElsewhere(watches, {dir.filePath("a"), dir.filePath("b")}), QStringList());
        QCOMPARE(inotifyWatches(), before);
        QVERIFY(watches.folders().isEmpty());
    }

    // A watcher that goes on the GUI thread closes its descriptor elsewhere, where the close may wait for the system
    // to settle watches removed anywhere: the descriptor closes all the same.
    void aWatcherGoneFromTheGuiThreadClosesItsDescriptorElsewhere()
    {
        QTemporaryDir dir;
        const int before = inotifyDescriptors();
        auto watches = std::make_unique<Platform::FolderWatches>();
        QCOMPARE(inotifyDescriptors(), before + 1);
        QCOMPARE(addElsewhere(*watches, {dir.path()}), QStringList{dir.path()});
        watches->drop();
        watches.reset();
        QTRY_COMPARE_WITH_TIMEOUT(inotifyDescriptors(), before, 5000);
    }
};

QUILL_TEST(FolderWatchesTest)
#include "FolderWatchesTest.moc"
