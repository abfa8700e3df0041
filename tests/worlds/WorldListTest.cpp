/*
 * Drives a WorldList over a temporary saves folder and checks its rows, the outcomes it reports
 * and which thread does the disk work. Reading, measuring and changing worlds run on a thread
 * pool, so a test starts an operation and then waits for rebuilt, for worldChangeFinished or for a
 * size to appear before it compares. Where order matters, a ThreadPoolBlocker holds the pool while
 * the test acts, and letting it go starts the queued work. The folder is shared by the whole class
 * and is emptied before each test.
 */
#include <unistd.h>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <optional>

#include "ArchiveFixture.h"
#include "ImmutableFolder.h"
#include "LogCapture.h"
#include "MainThreadCalls.h"
#include "ScopedEnvironment.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WatchOwnerGoing.h"
#include "WorldFixture.h"
#include "platform/WorkPool.h"
#include "util/MainThreadCheck.h"
#include "worlds/WorldList.h"

using namespace WorldFixture;

namespace {
// The name a world's level.dat holds now, read by the test itself.
QString worldNameOnDisk(const QString& folder)
{
    // Reading level.dat here is the test's own work on the main thread, so the guard keeps it
    // apart from the disk work the list is checked for.
    const MainThreadCheck::AllowedHere testsOwnRead;
    return World(QFileInfo(folder)).name();
}
}  // namespace

class WorldListTest : public QObject
{
    Q_OBJECT
private:
    // One folder serves the whole class. It also holds what lies outside the saves folder, such as
    // the sources of drops and the other ends of links, so hard links stay within one file system.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString saves() const { return path("inst/saves"); }
    // Reads the folder again and waits for the rows; false when they did not come.
    static bool rebuild(WorldList& list)
    {
        // The spy exists before update() is called, so the signal cannot slip by. wait() needs an
        // emission while it runs, so a rebuild that ended inside update() would count as a
        // failure.
        QSignalSpy rebuilt(&list, &WorldList::rebuilt);
        list.update();
        return rebuilt.wait(10000);
    }
    // A list of the one world "A" (level name "Alpha"), built; null when it could not be.
    std::unique_ptr<WorldList> listOfAlpha()
    {
        writeWorld(saves() + "/A", "Alpha");
        auto list = std::make_unique<WorldList>(saves(), path("inst"));
        // The operand of a conditional is not moved implicitly, and a unique_ptr cannot be copied,
        // hence the std::move. The list lives on the heap because a QObject can be neither copied
        // nor moved.
        return rebuild(*list) ? std::move(list) : nullptr;
    }
    // Gives folder names in row order, not level names: a world in folder "A" with level name
    // "Alpha" appears here as "A".
    QStringList names(const WorldList& list) const
    {
        QStringList result;
        for (const World& world : list.worlds())
            result.append(world.folderName());
        return result;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row. This
        // removes the temporary folder itself, and mkpath() then creates it anew together with
        // inst/saves.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(saves());
    }

    void listsOnlyReadableWorldFolders()
    {
        // Four entries, of which only A qualifies: B has a region file but no level.dat, .hidden
        // is a hidden folder, and x.zip is an archive and not a folder.
        writeWorld(saves() + "/A", "Alpha");
        writeFile(saves() + "/B/region/r.mca", "r");
        writeWorld(saves() + "/.hidden", "Hidden");
        QVERIFY(
            ArchiveFixture::write(saves() + "/x.zip", {ArchiveFixture::file("level.dat", levelDat(dataMembers("Z")))}));
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        QCOMPARE(names(list), QStringList{"A"});
        // The name column displays the level name, while its tooltip gives the folder name; the
        // two differ here so that a mix-up would show.
        QCOMPARE(list.data(list.index(0, WorldList::NameColumn)).toString(), QStringLiteral("Alpha"));
        QCOMPARE(list.data(list.index(0, WorldList::GameModeColumn)).toString(), QStringLiteral("Creative"));
        QCOMPARE(list.data(list.index(0, WorldList::NameColumn), Qt::ToolTipRole).toString(), QStringLiteral("A"));
        QCOMPARE(list.data(list.index(0, 0), WorldList::FolderRole).toString(),
                 QDir::toNativeSeparators(QDir(saves()).absoluteFilePath("A")));
        QCOMPARE(list.data(list.index(0, 0), WorldList::SeedRole).toLongLong(), qint64(42));
        // There is just one row, so row 1 gives an invalid index, and data() must answer that with
        // an empty QVariant.
        QCOMPARE(list.data(list.index(1, 0)), QVariant());
    }

    void measuresSizesAndSortsThemAsNumbers()
    {
        writeFile(saves() + "/Big/level.dat", levelDat(dataMembers("Big")));
        writeFile(saves() + "/Big/region/r.mca", QByteArray(10000, 'x'));
        // This file is left out of the size: the total expected below is level.dat plus the 10,000
        // bytes of the region file, without these 50,000.
        writeFile(saves() + "/Big/.hidden", QByteArray(50000, 'h'));
        writeFile(saves() + "/Small/level.dat", levelDat(dataMembers("Small")));
        writeFile(saves() + "/Small/region/r.mca", QByteArray(900, 'x'));
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        // Rows arrive before their sizes do, so rebuilt is not enough to wait for. Both sizes have
        // to be above zero before they can be compared or sorted.
        QTRY_VERIFY_WITH_TIMEOUT(list.worlds().at(0).size() > 0 && list.worlds().at(1).size() > 0, 5000);
        const qint64 bigLevel = QFileInfo(saves() + "/Big/level.dat").size();
        QCOMPARE(list.data(list.index(0, 0), WorldList::SizeRole).toLongLong(), bigLevel + 10000);

        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&list);
        // The proxy compares what this role returns, so it has to be a number. As text, 10050
        // would come before 950, because the first digits decide.
        proxy.setSortRole(WorldList::SortRole);
        proxy.sort(WorldList::SizeColumn, Qt::AscendingOrder);
        QCOMPARE(proxy.data(proxy.index(0, WorldList::NameColumn)).toString(), QStringLiteral("Small"));
        QCOMPARE(proxy.data(proxy.index(1, WorldList::NameColumn)).toString(), QStringLiteral("Big"));
    }

    // A list that goes while its worlds wait to be measured does not wait for them, nor measure them here.
    void aListThatGoesLeavesItsMeasurementsToThePool()
    {
        writeWorld(saves() + "/A", "A");
        writeWorld(saves() + "/B", "B");
        auto list = std::make_unique<WorldList>(saves(), path("inst"));
        std::optional<ThreadPoolBlocker> blocker;
        // Blocking starts when the rows go in: any earlier and the folder read itself could not
        // run, any later and the measurements might already be done.
        connect(list.get(), &QAbstractItemModel::rowsInserted, list.get(), [&] { blocker.emplace(); });
        QVERIFY(rebuild(*list));
        QVERIFY(blocker && blocker->isBlocking());
        // The list is destroyed while the pool is still held, and this must end within 2000 ms. A
        // destructor that waited for the queued measurements could not return in that time.
        QVERIFY(blocker->endsWithoutThePool([&] { list.reset(); }, 2000));
        blocker.reset();
        // With the pool free again, the abandoned measurements run to their end. Sending the
        // posted events afterwards delivers anything they left for this thread, now that the list
        // is gone, within this test and not in a later one.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
    }

    void aWalkThatIsToldToStopEndsWithoutASize()
    {
        writeWorld(saves() + "/A", "A");
        const MainThreadCheck::AllowedHere measuredHere;
        std::atomic_bool stop = false;
        QVERIFY(calculateWorldSize(QFileInfo(saves() + "/A"), &stop) > 0);
        stop = true;
        // A walk that is stopped gives -1 and not the sum so far, so a caller can tell it from a
        // real size, zero included.
        QCOMPARE(calculateWorldSize(QFileInfo(saves() + "/A"), &stop), qint64(-1));
    }

    // A rebuild while sizes are pending: what was measured for the old rows never lands on the new ones.
    void rebuildDropsStaleSizes()
    {
        writeWorld(saves() + "/A", "A");
        writeFile(saves() + "/A/region/r.1.0.mca", QByteArray(5000, 'r'));
        writeWorld(saves() + "/B", "B");
        WorldList list(saves(), path("inst"));
        // The sizes of the first rows wait behind a blocked pool.
        std::optional<ThreadPoolBlocker> blocker;
        // The connection is kept so that it can be cut after the first rebuild. Otherwise rows
        // inserted by the second one would block the pool again, and the size waited for below
        // might never arrive.
        const QMetaObject::Connection blockSizes =
            connect(&list, &QAbstractItemModel::rowsInserted, &list, [&] { blocker.emplace(); });
        QSignalSpy rebuilt(&list, &WorldList::rebuilt);
        list.update();
        QVERIFY(rebuilt.wait(10000));
        disconnect(blockSizes);
        QVERIFY(blocker && blocker->isBlocking());
        QCOMPARE(names(list), (QStringList{"A", "B"}));
        // The first measurements are still queued when A disappears and a second read is asked
        // for. B then moves from row 0 + 1 to row 0, so a result stored by row number would give B
        // what was measured for A.
        QDir(saves() + "/A").removeRecursively();
        list.update();
        blocker.reset();
        QVERIFY(rebuilt.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(list.worlds().at(0).size() > 0, 5000);
        QCOMPARE(names(list), QStringList{"B"});
        const MainThreadCheck::AllowedHere measuredHere;
        // Measuring B directly gives the expected size, which also rules out that some other
        // positive number satisfied the wait above.
        QCOMPARE(list.worlds().at(0).size(), calculateWorldSize(QFileInfo(saves() + "/B")));
    }

    // The folder is read on the pool: while the pool is busy the rows shown stay, and the new ones land after
    // it, with no disk work on the main thread.
    void rowsArriveAfterThePoolRead()
    {
        writeWorld(saves() + "/A", "A");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        writeWorld(saves() + "/B", "B");
        QVERIFY(QDir().mkpath(path("elsewhere")));
        QVERIFY(ArchiveFixture::write(path("elsewhere/Zipped.zip"),
                                      {ArchiveFixture::file("Zipped/level.dat", levelDat(dataMembers("Zipped")))}));
        LogCapture log;
        QSignalSpy rebuilt(&list, &WorldList::rebuilt);
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            list.update();
            list.installWorld(QFileInfo(path("elsewhere/Zipped.zip")));
            // Lets anything already posted arrive. With the pool held neither the read nor the
            // install can have run, so the old row must still be there and no rebuild announced.
            QCoreApplication::processEvents();
            QCOMPARE(names(list), QStringList{"A"});
            QVERIFY(rebuilt.isEmpty());
        }
        // The rows are compared below without another wait, so an install has to bring the list up
        // to date itself. The result includes B, which was added outside the list, as well as the
        // world from the archive.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(names(list), (QStringList{"A", "B", "Zipped"}));
        QVERIFY(!log.contains(MainThreadCheck::warning));
    }

    // A read that began before a deletion does not bring the deleted world back when it lands; the read after
    // the deletion does not find it.
    void aReadBeforeADeletionKeepsItsRowGone()
    {
        QTemporaryDir dataHome;
        // On Linux the trash lies under XDG_DATA_HOME, so the deleted world lands in a temporary
        // folder and not in the trash of whoever runs the test.
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        writeWorld(saves() + "/A", "A");
        writeWorld(saves() + "/B", "B");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        QStringList shown;
        // Records the rows at each rebuild. The single entry "B" expected below means that the
        // read queued before the deletion is not announced with rows of its own, neither as "A,B"
        // nor as an additional "B".
        connect(&list, &WorldList::rebuilt, &list, [&] { shown.append(names(list).join(',')); });
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            list.update();
            // The row goes within the call, although the pool is held and the folder is still on
            // disk. The files follow once the blocker's scope ends.
            QVERIFY(list.deleteWorld(0));
            QCOMPARE(names(list), QStringList{"B"});
        }
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(shown, QStringList{"B"});
        QVERIFY(!QFileInfo::exists(saves() + "/A"));
    }

    // Worlds that come and go change the rows around the chosen one in place: it stays chosen, and its size
    // stays shown until measured again.
    void aRebuildKeepsTheChosenRow()
    {
        writeWorld(saves() + "/B", "Beta");
        writeWorld(saves() + "/D", "Delta");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        // D needs a measured size before the second rebuild, or the last check would have nothing
        // to carry over.
        QTRY_VERIFY_WITH_TIMEOUT(list.worlds().at(1).size() > 0, 5000);
        QItemSelectionModel selection(&list);
        selection.setCurrentIndex(list.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A model reset would invalidate the current index and clear the selection, so the rebuild
        // has to work by inserting and removing rows. D starts in row 1; B goes and A and C come,
        // which puts it in row 2.
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        writeWorld(saves() + "/A", "Alpha");
        writeWorld(saves() + "/C", "Gamma");
        QDir(saves() + "/B").removeRecursively();
        writeWorld(saves() + "/D", "Delta renamed");
        QVERIFY(rebuild(list));
        QCOMPARE(names(list), (QStringList{"A", "C", "D"}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(selection.currentIndex(), list.index(2, 0));
        QCOMPARE(selection.selectedRows(), QModelIndexList{list.index(2, 0)});
        QCOMPARE(list.data(list.index(2, 0), WorldList::NameRole).toString(), QString("Delta renamed"));
        // Checked with no wait, because the size known before the rebuild has to survive it even
        // though level.dat has changed since.
        QVERIFY(list.worlds().at(2).size() > 0);
    }

    // A dropped file that holds no world ends as a failed change that says so.
    void installingNoWorldSaysWhy()
    {
        writeFile(path("elsewhere/notes.txt"), "no world");
        WorldList list(saves(), path("inst"));
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        list.installWorld(QFileInfo(path("elsewhere/notes.txt")));
        QVERIFY(finished.wait(10000));
        // The signal carries success first and then the message for the user, which is empty after
        // a copy that succeeded.
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), QString("notes.txt holds no world."));
        QVERIFY(list.worlds().isEmpty());
    }

    void linkNotes()
    {
        writeWorld(path("elsewhere/Linked"), "Linked");
        QVERIFY(QFile::link(path("elsewhere/Linked"), saves() + "/Linked"));
        // QFile::link() makes symbolic links, so hard links need the POSIX call. This one gives
        // Linked a hard linked level.dat as well, yet its note below mentions the symbolic link
        // alone.
        QVERIFY(::link(QFile::encodeName(path("elsewhere/Linked/level.dat")).constData(),
                       QFile::encodeName(path("second.dat")).constData()) == 0);
        writeWorld(saves() + "/Hard", "Hard");
        QVERIFY(::link(QFile::encodeName(saves() + "/Hard/level.dat").constData(),
                       QFile::encodeName(path("third.dat")).constData()) == 0);
        writeWorld(saves() + "/Plain", "Plain");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        QCOMPARE(names(list), (QStringList{"Hard", "Linked", "Plain"}));
        const auto info = [&](int row, int role) {
            return list.data(list.index(row, WorldList::InfoColumn), role).toString();
        };
        // The hard link text begins with a line break even when it is the whole note, so the
        // comparison has to include it.
        QCOMPARE(info(0, Qt::DisplayRole), QStringLiteral("\nThis world is hard linked elsewhere."));
        QCOMPARE(info(1, Qt::DisplayRole), QStringLiteral("This world is symbolically linked from elsewhere."));
        // The expected path is made canonical too, since the temporary folder may itself be
        // reached through a link.
        QVERIFY(info(1, Qt::ToolTipRole)
                    .endsWith("Canonical Path: " + QFileInfo(path("elsewhere/Linked")).canonicalFilePath()));
        QCOMPARE(info(2, Qt::DisplayRole), QString());
        // With nothing to note, the tooltip falls back to a name, while the displayed text stays
        // empty.
        QCOMPARE(info(2, Qt::ToolTipRole), QStringLiteral("Plain"));
    }

    // The notes are looked up when the list is rebuilt, not at every paint or sort: a link made since shows
    // at the next rebuild, and a deleted row takes its note with it.
    void linkNotesAreReadAtTheRebuild()
    {
        writeWorld(saves() + "/A", "A");
        QVERIFY(::link(QFile::encodeName(saves() + "/A/level.dat").constData(),
                       QFile::encodeName(path("a.dat")).constData()) == 0);
        writeWorld(saves() + "/B", "B");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        const auto info = [&](int row) {
            return list.data(list.index(row, WorldList::InfoColumn), WorldList::SortRole).toString();
        };
        QCOMPARE(info(0), QStringLiteral("\nThis world is hard linked elsewhere."));
        QCOMPARE(info(1), QString());
        QVERIFY(::link(QFile::encodeName(saves() + "/B/level.dat").constData(),
                       QFile::encodeName(path("b.dat")).constData()) == 0);
        // The new link is already on disk, but the answer must not change until a rebuild: this
        // role is asked for repeatedly while sorting, and looking at the disk each time would mean
        // disk work on the main thread.
        QCOMPARE(info(1), QString());
        QSignalSpy deleted(&list, &WorldList::worldChangeFinished);
        QVERIFY(list.deleteWorld(0));
        QCOMPARE(names(list), QStringList{"B"});
        // B has moved up to row 0 and keeps its own empty note. Notes held apart from the rows
        // would now show it the one that belonged to A.
        QCOMPARE(info(0), QString());
        QVERIFY(deleted.wait(10000));
        QVERIFY(rebuild(list));
        QCOMPARE(info(0), QStringLiteral("\nThis world is hard linked elsewhere."));
    }

    void watchingFollowsTheFolderOnly()
    {
        writeWorld(saves() + "/A", "A");
        WorldList list(saves(), path("inst"));
        QSignalSpy rebuilds(&list, &WorldList::rebuilt);
        list.startWatching();
        // startWatching() reads the folder too, so the first rebuild comes without a call to
        // update(). Waiting for it sets the count that the quiet period below is compared with.
        QTRY_COMPARE_WITH_TIMEOUT(rebuilds.size(), 1, 10000);
        writeFile(saves() + "/A/region/r.1.mca", "more");
        // An absence cannot be waited for, so the test allows 300 ms in which a rebuild would
        // show. The write changed A/region, not the list of entries in the saves folder.
        QTest::qWait(300);
        QCOMPARE(rebuilds.size(), 1);
        // Renaming a world changes the entries of the watched folder itself, so the list has to
        // follow without being asked.
        QVERIFY(QDir(saves()).rename("A", "Renamed"));
        QTRY_COMPARE_WITH_TIMEOUT(names(list), QStringList{"Renamed"}, 5000);
        list.stopWatching();
        QVERIFY(!list.isWatching());
    }

    // The watch is added by the pool's read, and a page shown again gets a new one.
    void theWatchIsAddedOffTheMainThread()
    {
        writeWorld(saves() + "/A", "A");
        WorldList list(saves(), path("inst"));
        const MainThreadCalls calls;
        // The second round starts watching again after a stop. Each round adds a world and waits
        // for it to be listed with no call to update(), which shows that the watch works and is
        // not just reported by isWatching().
        for (int shown = 0; shown < 2; ++shown) {
            QSignalSpy rebuilt(&list, &WorldList::rebuilt);
            list.startWatching();
            QTRY_VERIFY_WITH_TIMEOUT(list.isWatching(), 10000);
            writeWorld(saves() + QString("/New%1").arg(shown), QString("New%1").arg(shown).toUtf8());
            QTRY_VERIFY_WITH_TIMEOUT(names(list).contains(QString("New%1").arg(shown)), 10000);
            list.stopWatching();
            QVERIFY(!list.isWatching());
        }
        QCOMPARE(calls.watchesAdded(), QStringList());
    }

    void aListThatGoesDropsItsWatchAtOnceAndClosesItLater()
    {
        // A list leaves the closing of its watch for later, so what earlier tests left behind has
        // to be finished before this one starts observing.
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        writeWorld(saves() + "/A", "A");
        const WatchOwnerGoing going;
        auto list = std::make_unique<WorldList>(saves(), path("inst"));
        QSignalSpy rebuilt(list.get(), &WorldList::rebuilt);
        list->startWatching();
        QVERIFY(rebuilt.wait(10000));
        QVERIFY(going.watching());
        list.reset();
        // Runs right after the list was destroyed, before this test has returned to the event
        // loop.
        going.checkWentWithoutClosing();
    }

    void drops_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QStringList>("after");
        // The source folder is called Src, but the installed one is expected as Dropped, after the
        // level name.
        QTest::newRow("a world from elsewhere") << "elsewhere/Src" << true << QStringList{"A", "Dropped"};
        QTest::newRow("a world already here") << "inst/saves/A" << true << QStringList{"A"};
        // The drop counts as handled, yet the list has to stay as it was: a remote address adds no
        // world. Text without any address is the case that is turned down.
        QTest::newRow("a remote address") << "https://example.test/w.zip" << true << QStringList{"A"};
        QTest::newRow("plain text") << "" << false << QStringList{"A"};
    }
    void drops()
    {
        QFETCH(QString, source);
        QFETCH(bool, handled);
        QFETCH(QStringList, after);
        writeWorld(saves() + "/A", "A");
        writeWorld(path("elsewhere/Src"), "Dropped");
        WorldList list(saves(), path("inst"));
        list.startWatching();
        QMimeData data;
        if (source.startsWith("https:"))
            data.setUrls({QUrl(source)});
        else if (!source.isEmpty())
            data.setUrls({QUrl::fromLocalFile(path(source))});
        else
            data.setText("some text");
        // Row and column -1 with an invalid parent are how Qt describes a drop on the view itself
        // and not on an item. No rebuild has been waited for, so the drop may come before the
        // first read has landed.
        QCOMPARE(list.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()), handled);
        QTRY_COMPARE_WITH_TIMEOUT(names(list), after, 10000);
        QVERIFY(list.isWatching());
    }

    // A drop keeps the folder's watch: what it tells while the drop lands waits for the drop's end, which reads
    // the folder again, so a world added beside it meanwhile is listed, and so is one added after it.
    void aDropKeepsTheWatchAndSeesOutsideChanges()
    {
        writeWorld(saves() + "/A", "A");
        writeWorld(path("elsewhere/Src"), "Dropped");
        WorldList list(saves(), path("inst"));
        QSignalSpy rebuilt(&list, &WorldList::rebuilt);
        list.startWatching();
        QVERIFY(rebuilt.wait(10000));
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        const MainThreadCalls calls;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path("elsewhere/Src"))});
            QVERIFY(list.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
            writeWorld(saves() + "/During", "During");
            // Gives the notice about During time to reach the list while the drop is still held
            // back. It must not be lost, since the read at the drop's end is what brings that
            // world in.
            QTest::qWait(200);
            QCOMPARE(finished.size(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(names(list), (QStringList{"A", "Dropped", "During"}), 10000);
        writeWorld(saves() + "/After", "After");
        // After appears only if the watch still works once the drop is over. The two checks that
        // follow rule out that it was taken down and set up again on the main thread.
        QTRY_COMPARE_WITH_TIMEOUT(names(list), (QStringList{"A", "After", "Dropped", "During"}), 10000);
        QCOMPARE(calls.watchesAdded(), QStringList());
        QCOMPARE(calls.watchesRemoved(), 0);
        QVERIFY(list.isWatching());
    }

    // A copy and a rename asked for one after the other both land, off the main thread, and the list shows
    // them once told.
    void copiesAndRenamesLandInOrder()
    {
        const std::unique_ptr<WorldList> alpha = listOfAlpha();
        QVERIFY(alpha);
        WorldList& list = *alpha;
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        LogCapture log;
        // The order matters: the rename moves the folder A to Beta, so a copy that ran after it
        // would no longer find its source. The third call names a folder that does not exist and
        // must fail without disturbing the first two.
        list.copyWorld(saves() + "/A", "Alpha copy");
        list.renameWorld(saves() + "/A", "Beta");
        list.renameWorld(saves() + "/Gone", "Nothing");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(finished.at(2).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(), QString());
        QCOMPARE(finished.at(2).at(1).toString(), QString("The world in Gone could not be read."));
        QVERIFY(!log.contains(MainThreadCheck::warning));
        // These are folder names, so both changes reach the folder as well as the name in
        // level.dat, which is read separately below.
        QCOMPARE(names(list), (QStringList{"Alpha copy", "Beta"}));
        QCOMPARE(worldNameOnDisk(saves() + "/Alpha copy"), QString("Alpha copy"));
        QCOMPARE(readFile(saves() + "/Alpha copy/region/r.0.0.mca"), QByteArray(100, 'r'));
        QCOMPARE(worldNameOnDisk(saves() + "/Beta"), QString("Beta"));
    }

    // A world whose level.dat is too large to be rewritten is listed with that problem, and a rename of it
    // ends with the reason.
    void aRefusedRenameSaysWhy()
    {
        // The added member is an NBT list of 60,000,000 one-byte elements: the list tag 9, the
        // element type 1, the count and then the zeros. It makes level.dat hold some 60 MB of data
        // that is still well formed.
        const qint32 items = 60'000'000;
        writeFile(saves() + "/Big/level.dat",
                  levelDat(dataMembers("Big") + NbtBytes::named(9, "huge") + QByteArray(1, 1) + NbtBytes::i32(items) +
                           QByteArray(items, '\0')));
        writeWorld(saves() + "/Small", "Small");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        QCOMPARE(names(list), (QStringList{"Big", "Small"}));
        const QString problem("This world's level.dat is too large for the launcher to rename it.");
        // The problem is shown already after the rebuild, before a rename is tried, and the
        // tooltip repeats the same text.
        QCOMPARE(list.data(list.index(0, WorldList::InfoColumn)).toString(), problem);
        QCOMPARE(list.data(list.index(0, WorldList::InfoColumn), Qt::ToolTipRole).toString(), problem);
        QCOMPARE(list.data(list.index(1, WorldList::InfoColumn)).toString(), QString());
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        list.renameWorld(saves() + "/Big", "Bigger");
        // Small is renamed right after the refused request, to show that one failure does not stop
        // the next change in the queue.
        list.renameWorld(saves() + "/Small", "Smaller");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 QString("Big could not be renamed. Its level.dat is too large for the launcher to change."));
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(names(list), (QStringList{"Big", "Smaller"}));
        // A copy that lands but cannot take its new name says so, and stays.
        list.copyWorld(saves() + "/Big", "Bigger");
        // The spy keeps counting from the two renames, so the copy's outcome is the third entry,
        // at index 2.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 10000);
        QCOMPARE(finished.at(2).at(0).toBool(), false);
        QCOMPARE(finished.at(2).at(1).toString(),
                 QString("Big was copied, but the copy could not be named Bigger, so it keeps the name Big. Its "
                         "level.dat is too large for the launcher to change."));
        // The copy keeps the level name Big, and since that folder name is taken it lands in
        // Big(1). The change is reported as failed although the copy stays.
        QCOMPARE(names(list), (QStringList{"Big", "Big(1)", "Smaller"}));
        QCOMPARE(worldNameOnDisk(saves() + "/Big(1)"), QString("Big"));
    }

    // A deletion goes off the main thread, after a copy of the same world asked for before it: the copy is
    // whole, the world is gone once the list is told, and its row went at once.
    void deletionFollowsACopyOfTheSameWorld()
    {
        LogCapture log;
        QTemporaryDir dataHome;
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        const std::unique_ptr<WorldList> alpha = listOfAlpha();
        QVERIFY(alpha);
        WorldList& list = *alpha;
        QSignalSpy finished(&list, &WorldList::worldChangeFinished);
        list.copyWorld(saves() + "/A", "Alpha copy");
        // The row goes at once, although the copy asked for before still needs the folder. The
        // files may go only after that copy, or the region file compared at the end would be
        // missing or cut short.
        QVERIFY(list.deleteWorld(0));
        QVERIFY(names(list).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QVERIFY(!log.contains(MainThreadCheck::warning));
        QCOMPARE(names(list), QStringList{"Alpha copy"});
        QVERIFY(!QFileInfo::exists(saves() + "/A"));
        QCOMPARE(readFile(saves() + "/Alpha copy/region/r.0.0.mca"), QByteArray(100, 'r'));
    }

    void dragsFolderWorlds()
    {
        writeWorld(saves() + "/A", "A");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        // The first two indexes are cells of one row, which must give a single address, and row 5
        // does not exist and must be passed over. The caller owns what mimeData() returns.
        std::unique_ptr<QMimeData> data(list.mimeData({list.index(0, 0), list.index(0, 1), list.index(5, 0)}));
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(QFileInfo(saves() + "/A").absoluteFilePath())});
    }

    void deletesAndResetsIcons()
    {
        QTemporaryDir dataHome;
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        writeWorld(saves() + "/A", "A");
        writeFile(saves() + "/A/icon.png", "png");
        writeWorld(saves() + "/B", "B");
        writeWorld(saves() + "/C", "C");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        // The valid rows are 0 to 2. Row 3 and row -1 are out of range, while row 1 exists but its
        // world has no icon to reset.
        QVERIFY(!list.deleteWorld(3));
        QVERIFY(!list.resetIcon(-1));
        QVERIFY(!list.resetIcon(1));
        QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy iconGone(&list, &WorldList::worldChangeFinished);
        QVERIFY(list.resetIcon(0));
        // The model forgets the icon within the call and says so with one dataChanged; the file
        // goes later. The role is checked again after that, when it must still be empty, so a
        // second reset has nothing to do and returns false.
        QCOMPARE(changes.size(), 1);
        QVERIFY(list.data(list.index(0, 0), WorldList::IconFileRole).toString().isNull());
        QVERIFY(iconGone.wait(10000));
        QCOMPARE(iconGone.first().first().toBool(), true);
        QVERIFY(!QFileInfo::exists(saves() + "/A/icon.png"));
        QVERIFY(list.data(list.index(0, 0), WorldList::IconFileRole).toString().isNull());
        QVERIFY(!list.resetIcon(0));

        QSignalSpy changed(&list, &WorldList::changed);
        QSignalSpy deleted(&list, &WorldList::worldChangeFinished);
        QVERIFY(list.deleteWorld(0));
        QCOMPARE(names(list), (QStringList{"B", "C"}));
        // Both bounds are included: rows 0 and 1 are B and C. One call means one change however
        // many worlds it covers, so together with the deletion of A there are two signals of each
        // kind, not three.
        QVERIFY(list.deleteWorlds(0, 1));
        QCOMPARE(names(list), QStringList());
        QCOMPARE(changed.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(deleted.size(), 2, 10000);
        QCOMPARE(deleted.at(0).first().toBool(), true);
        QCOMPARE(deleted.at(1).first().toBool(), true);
        QCOMPARE(names(list), QStringList());
        // The folder has been moved to the trash whole, under its own name, and not erased.
        QVERIFY(QFileInfo(dataHome.filePath("Trash/files/C/level.dat")).isFile());
    }

    // A world that cannot go stays listed, and the others still go.
    void deleteWorldsKeepsWhatCouldNotGo()
    {
        QTemporaryDir dataHome;
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        writeWorld(saves() + "/A", "A");
        writeWorld(saves() + "/B", "B");
        writeWorld(saves() + "/C", "C");
        WorldList list(saves(), path("inst"));
        QVERIFY(rebuild(list));
        // An immutable folder can be neither moved nor emptied.
        ImmutableFolder immutable(saves() + "/B");
        // Whether the flag can be set depends on the user's rights and on the file system, so the
        // test is skipped where it cannot.
        if (!immutable.isImmutable())
            QSKIP("the folder cannot be made immutable here");
        QSignalSpy deleted(&list, &WorldList::worldChangeFinished);
        QVERIFY(list.deleteWorlds(0, 2));
        // The outcome is kept and checked only after the release. A failing QVERIFY returns from
        // the function at once, which would skip the explicit release that follows.
        const bool ended = deleted.wait(10000);
        immutable.release();
        QVERIFY(ended);
        // One call ends with one signal: it counts as failed as soon as one world stays, and the
        // message names just that world. A and C are gone all the same.
        QCOMPARE(deleted.first().first().toBool(), false);
        QCOMPARE(deleted.first().at(1).toString(), QString("These worlds could not be deleted: B"));
        QCOMPARE(names(list), QStringList{"B"});
        QVERIFY(QFileInfo(saves() + "/B/level.dat").isFile());
        QVERIFY(!QFileInfo::exists(saves() + "/A"));
        QVERIFY(!QFileInfo::exists(saves() + "/C"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the definition.
QUILL_TEST(WorldListTest)
#include "WorldListTest.moc"
