/*
 * Runs the icon list against real files in a temporary folder and checks what its rows, icons and
 * files become. Each test function gets a new list over an emptied icons folder, and the list is
 * let go and its queued work drained before the next one. A test writes files, then either starts
 * a look by hand with directoryChanged() and waits in settle(), or leaves it to the folder's watch
 * and polls with the QTRY macros. Results land through this thread's event loop, so several tests
 * depend on what holds before that loop next runs. Others cover the helpers that decode, name and
 * find icon files.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <thread>

#include "DiskQueuesSettled.h"
#include "MainThreadCalls.h"
#include "TestRegistry.h"
#include "WatchOwnerGoing.h"
#include "instances/IconFolderScan.h"
#include "instances/IconList.h"
#include "instances/IconUtils.h"
#include "instances/OvxIcon.h"
#include "settings/Setting.h"
#include "tasks/SerialPoolQueue.h"
#include "util/MainThreadCheck.h"

namespace {
// The format is given apart from the path, so a file can hold a real PNG under a name such as
// "mine.png.new" or "logo.txt". A failed QVERIFY leaves only this helper: the calling test is
// marked failed but runs on.
void writeIconImage(const QString& path, QColor colour, const char* format = "PNG", int side = 16)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, format));
}

// The middle is worked out from the image that came back, since pixmap() may give a smaller one
// than the 32 by 32 asked for: a 16 by 16 result is read at (8, 8). A null image gives an invalid
// QColor, which equals no real colour, so a missing icon fails the comparison.
QColor centreColour(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Draws the icon here and writes it on a thread of its own, as a launch does; whether it was written.
bool writeIconCopy(const IconList& list, const QString& key, const QString& target)
{
    const IconDrawing drawing = list.drawIcon(key);
    bool written = false;
    // The thread is joined in the same statement, so the locals it captures by reference outlive
    // it and "written" is read after its last write.
    std::thread([&] { written = IconList::writeIcon(drawing, target, "PNG"); }).join();
    return written;
}

// Lets every queued look at the folder and copy end and hand its result back.
void settle()
{
    // As in any helper, a failure here returns from settle() alone. The test then goes on with
    // work still queued, so later failures in it may just follow from this one.
    QVERIFY(diskQueuesSettled());
}

// Kept outside the test class because the reporter is a free function. The test that reads it sets
// it to 0 after writing its own files, so those writes don't count.
int mainThreadDiskHits = 0;
void countMainThreadDiskWork(const char*)
{
    ++mainThreadDiskHits;
}

// Reads the keys through index() and data(), as a view would, so tests can hold the visible order
// against getIconIndex().
QStringList keysInOrder(const IconList& list)
{
    QStringList keys;
    for (int row = 0; row < list.rowCount(); ++row)
        keys.append(list.index(row).data(Qt::UserRole).toString());
    return keys;
}
}  // namespace

class IconListTest : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so it is shared by all test functions. init() empties just
    // the icons folder inside it; a test that writes beside that folder has to remove what could
    // disturb a later one.
    QTemporaryDir m_dir;
    // A pointer, so that a test can end the list and build another one over files it has prepared.
    std::unique_ptr<IconList> m_list;

    QString iconsFolder() const { return m_dir.path() + "/icons"; }

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the compiled-in icon theme before any list is made. The built-in icons are
        // found by theme name, so without the resource, its search path and the theme name they
        // would come out empty.
        Q_INIT_RESOURCE(themeicons);
        QIcon::setThemeSearchPaths({":/icons"});
        QIcon::setThemeName("orvidex");
    }

    // Runs before each test function and also before each data row. The folder is emptied before
    // the list is made, or its first look would find the files of the row before.
    void init()
    {
        QDir(iconsFolder()).removeRecursively();
        m_list = std::make_unique<IconList>(IconList::builtInFolders(), iconsFolder());
    }

    // The list goes first, then its queued work is drained. In that order nothing is left running
    // on the icons folder when the next init() deletes it. Qt Test calls this after a failed test
    // too.
    void cleanup()
    {
        m_list.reset();
        settle();
    }

    void aListThatGoesDropsItsWatchesAtOnceAndClosesThemLater()
    {
        // The list from init() has to be gone with its watches closed before the observer below is
        // made, so that what is observed belongs to the second list.
        m_list.reset();
        settle();
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        writeIconImage(iconsFolder() + "/sub/user.png", Qt::red);
        const WatchOwnerGoing going;
        m_list = std::make_unique<IconList>(IconList::builtInFolders(), iconsFolder());
        // The key is the file's base name without its sub folder, so "sub/user.png" is found as
        // "user". Its arrival shows that the look at the nested folder has ended.
        QTRY_VERIFY_WITH_TIMEOUT(m_list->icon("user"), 5000);
        QVERIFY(going.watching());
        // Ends the list while its watches are still open, which is the case under test. The reset
        // in cleanup() then finds an empty pointer and does nothing.
        m_list.reset();
        going.checkWentWithoutClosing();
    }

    void builtInKeysAreListedOnceAndSorted()
    {
        // The number of built-in icons, on which the row counts in the other tests build. It has
        // to change here and there when the theme gains or loses an icon.
        QCOMPARE(m_list->rowCount(), 58);
        const QStringList keys = keysInOrder(*m_list);
        QCOMPARE(keys.first(), QString("bee"));
        QCOMPARE(keys.last(), QString("tnt_legacy"));
        // A key sorts before a longer one that starts with it.
        QVERIFY(keys.indexOf("grass") < keys.indexOf("grass_legacy"));
        // init() deleted the folder, so finding it after the queued work has ended shows that the
        // list creates it.
        settle();
        QVERIFY(QFileInfo(iconsFolder()).isDir());
        const OvxIcon* grass = m_list->icon("grass");
        QVERIFY(grass);
        QVERIFY(grass->isBuiltIn());
        // A built-in icon has no file of its own, so its path is empty.
        QCOMPARE(grass->getFilePath(), QString());
        QVERIFY(!m_list->getIcon("tnt").isNull());
    }

    // The list is made before the first window: it shows the built-in icons at once and the user's icons when
    // the pool has read them, without disk work on this thread.
    void userIconsLandAfterStartUp_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        // With 40 files, those whose number divides by 4 go to "sub": 0, 4, up to 36, so 10 are
        // nested and 30 lie directly in the folder. "user0" is nested in each row that has files.
        QTest::newRow("many, some nested") << 40;
    }
    void userIconsLandAfterStartUp()
    {
        QFETCH(int, count);
        // The list from init() is ended before the files are written, so that a list which finds
        // them at start-up is the one measured.
        m_list.reset();
        settle();
        for (int i = 0; i < count; ++i)
            writeIconImage(iconsFolder() + (i % 4 ? "/" : "/sub/") + QString("user%1.png").arg(i), Qt::red);

        mainThreadDiskHits = 0;
        // Set before the list is made, so disk work in its constructor is counted as well. The
        // guard below puts the old reporter back even when a failing check returns early.
        const MainThreadCheck::Reporter before = MainThreadCheck::setReporter(countMainThreadDiskWork);
        const auto restore = qScopeGuard([before] { MainThreadCheck::setReporter(before); });
        m_list = std::make_unique<IconList>(IconList::builtInFolders(), iconsFolder());
        QSignalSpy updated(m_list.get(), &IconList::iconUpdated);
        // No event loop has run since the constructor, so no result can have landed: just the
        // built-in rows are there, and the still unknown "user0" is answered with the grass icon.
        QCOMPARE(m_list->rowCount(), 58);
        QCOMPARE(m_list->getIcon("user0").name(), QString("grass"));
        settle();
        QCOMPARE(mainThreadDiskHits, 0);

        QCOMPARE(m_list->rowCount(), 58 + count);
        for (int i = 0; i < count; ++i) {
            const QString key = QString("user%1").arg(i);
            QVERIFY2(m_list->iconFileExists(key), qPrintable(key));
            // A spy keeps the arguments of each emission as a list, so this asks whether some
            // emission carried exactly this key.
            QVERIFY(updated.contains(QVariantList{key}));
            QCOMPARE(centreColour(m_list->getIcon(key)), QColor(Qt::red));
        }
        if (count > 0)
            QCOMPARE(m_list->icon("user0")->name(), QString("sub » user0"));
        // Merging 40 keys into the sorted rows shifts the built-in ones. Each key must still lead
        // back to its own row, which fails if the lookup isn't renewed after the merge.
        const QStringList keys = keysInOrder(*m_list);
        for (int row = 0; row < keys.size(); ++row)
            QCOMPARE(m_list->getIconIndex(keys.at(row)), row);
    }

    // What happens in the folder reaches the rows through the folder's watch and one look at the files.
    void folderChangesReachTheRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("added") << "add" << QColor(Qt::green);
        QTest::newRow("added in a new sub folder") << "add nested" << QColor(Qt::green);
        // An invalid colour stands for "no icon expected" and picks the other branch of the final
        // checks.
        QTest::newRow("removed") << "remove" << QColor();
        QTest::newRow("replaced by a move") << "move" << QColor(Qt::green);
        QTest::newRow("changed in place, then any folder change") << "in place" << QColor(Qt::green);
    }
    void folderChangesReachTheRows()
    {
        QFETCH(QString, change);
        QFETCH(QColor, expected);
        const QString kept = iconsFolder() + "/kept.png";
        const QString mine = iconsFolder() + "/mine.png";
        writeIconImage(kept, Qt::blue);
        if (!change.startsWith("add"))
            writeIconImage(mine, Qt::red);
        // Makes the starting files known before the change is made. Otherwise one look could take
        // in both, and a removal or replacement would never be seen as one.
        m_list->directoryChanged(iconsFolder());
        settle();
        QVERIFY(m_list->iconFileExists("kept"));

        if (change == "add") {
            writeIconImage(mine, Qt::green);
        } else if (change == "add nested") {
            QVERIFY(QDir().mkpath(iconsFolder() + "/sub"));
            // The new folder is watched once the list has looked at it.
            m_list->directoryChanged(iconsFolder());
            settle();
            writeIconImage(iconsFolder() + "/sub/mine.png", Qt::green);
        } else if (change == "remove") {
            QVERIFY(QFile::remove(mine));
        } else if (change == "move") {
            // The side of 20 instead of 16 makes the new picture differ in its dimensions as well
            // as in colour.
            writeIconImage(mine + ".new", Qt::green, "PNG", 20);
            // QFile::rename() doesn't overwrite an existing file, so the old one has to go first.
            QVERIFY(QFile::remove(mine));
            QVERIFY(QFile::rename(mine + ".new", mine));
        } else {
            writeIconImage(mine, Qt::green, "PNG", 20);
            // Writing into "mine.png" in place adds or removes no folder entry. Adding "other.png"
            // does, and the look that follows must also notice that "mine.png" has changed.
            writeIconImage(iconsFolder() + "/other.png", Qt::blue);
        }
        if (expected.isValid())
            QTRY_COMPARE(centreColour(m_list->getIcon("mine")), expected);
        else
            QTRY_VERIFY(!m_list->icon("mine"));
        // Lets further looks caused by the same change end, so the checks below see the final
        // rows: the untouched icon still there and "mine" listed once or not at all, never twice.
        settle();
        QCOMPARE(centreColour(m_list->getIcon("kept")), QColor(Qt::blue));
        QCOMPARE(keysInOrder(*m_list).count("mine"), expected.isValid() ? 1 : 0);
    }

    // The scans add the watches of the folders they find, so the main thread never waits for the kernel to add
    // one; a file written into a folder that came since is still seen.
    void watchesAreAddedOffTheMainThread()
    {
        // Made before the sub folder exists, so the watch added for that folder falls within what
        // is recorded.
        const MainThreadCalls calls;
        QVERIFY(QDir().mkpath(iconsFolder() + "/sub"));
        m_list->directoryChanged(iconsFolder());
        settle();
        // No look is asked for after this write, so the icon can appear only if the sub folder is
        // being watched.
        writeIconImage(iconsFolder() + "/sub/mine.png", Qt::green);
        QTRY_COMPARE(centreColour(m_list->getIcon("mine")), QColor(Qt::green));
        QCOMPARE(calls.watchesAdded(), QStringList());
        QCOMPARE(calls.watchesRemoved(), 0);
    }

    // A new folder asked for while the old one is read shows only its own icons: the old result is dropped.
    void aFolderChangeDuringAScanShowsOnlyTheNewFolder()
    {
        m_list.reset();
        settle();
        for (int i = 0; i < 20; ++i)
            writeIconImage(iconsFolder() + QString("/old%1.png").arg(i), Qt::blue);
        writeIconImage(m_dir.path() + "/other/fresh.png", Qt::red);
        // The list starts reading the old folder at once. The event loop doesn't run before
        // SettingChanged(), so the old result can't have been taken in when the folder changes.
        m_list = std::make_unique<IconList>(IconList::builtInFolders(), iconsFolder());
        QSignalSpy updated(m_list.get(), &IconList::iconUpdated);
        // Names the setting that changed; the new folder is passed apart from it, as the second
        // argument.
        Setting iconsDir({"IconsDir"}, QString());
        m_list->SettingChanged(iconsDir, m_dir.path() + "/other");
        settle();
        QVERIFY(m_list->iconFileExists("fresh"));
        // 58 built-in icons and "fresh" make 59. Had the old result been merged too, its 20 icons
        // would make 79.
        QCOMPARE(m_list->rowCount(), 59);
        // The rows alone wouldn't show old icons that came and went again, so the signals are
        // checked as well.
        for (const QVariantList& signal : std::as_const(updated))
            QVERIFY(!signal.first().toString().startsWith("old"));
        QDir(m_dir.path() + "/other").removeRecursively();
    }

    void unknownKeysFallBackToGrass()
    {
        // "default" is another name for the grass row. A truly unknown key gives -1 as its row and
        // no entry, but getIcon() still returns something to draw.
        QCOMPARE(m_list->getIconIndex("default"), m_list->getIconIndex("grass"));
        QCOMPARE(m_list->getIconIndex("nope"), -1);
        QVERIFY(!m_list->icon("nope"));
        const QIcon fallback = m_list->getIcon("nope");
        QVERIFY(!fallback.isNull());
        QCOMPARE(fallback.name(), QString("grass"));
        QCOMPARE(centreColour(fallback), centreColour(m_list->getIcon("grass")));

        // A list without built-in folders has no grass to fall back to, so here the icon is null.
        // This is the case a caller of getIcon() has to expect.
        IconList empty({}, m_dir.path() + "/empty");
        QVERIFY(empty.getIcon("nope").isNull());
        QCOMPARE(empty.rowCount(), 0);
    }

    void aUserFileOverridesTheBuiltInUntilItIsDeleted()
    {
        const QColor builtIn = centreColour(m_list->getIcon("grass"));
        // Remembered because the user's file shares the row of the built-in icon: the count stays
        // at 58 and the row is the same again after the deletion.
        const int row = m_list->getIconIndex("grass");
        QSignalSpy updated(m_list.get(), &IconList::iconUpdated);
        writeIconImage(iconsFolder() + "/grass.png", Qt::red);

        QTRY_VERIFY(m_list->iconFileExists("grass"));
        QVERIFY(updated.contains(QVariantList{QString("grass")}));
        QCOMPARE(m_list->icon("grass")->type(), FromFile);
        QCOMPARE(m_list->index(m_list->getIconIndex("grass")).data().toString(), QString("grass"));
        QCOMPARE(centreColour(m_list->getIcon("grass")), QColor(Qt::red));
        QCOMPARE(m_list->rowCount(), 58);
        // The other name follows the override, so it now has a file as well.
        QVERIFY(m_list->iconFileExists("default"));

        {
            // The test removes its own file through the list, as the import does before it copies a new one.
            MainThreadCheck::AllowedHere fixture;
            QVERIFY(m_list->deleteIcon("grass"));
        }
        // The list may learn of the deletion through a later look at the folder, so this polls
        // instead of checking once.
        QTRY_VERIFY(!m_list->iconFileExists("grass"));
        QVERIFY(m_list->icon("grass")->isBuiltIn());
        QCOMPARE(m_list->getIconIndex("grass"), row);
        QCOMPARE(centreColour(m_list->getIcon("grass")), builtIn);
    }

    void userFilesGetKeysAndNamesFromTheirPaths()
    {
        // Only the last suffix is cut off, so "my.icon.png" gets the key "my.icon". For
        // "pack/x.png" the key is "x", while the name shown carries the folder: "pack » x".
        writeIconImage(iconsFolder() + "/my.icon.png", Qt::blue);
        writeIconImage(iconsFolder() + "/pack/x.png", Qt::green);
        m_list->directoryChanged(iconsFolder());
        settle();

        QVERIFY(m_list->icon("my.icon"));
        QCOMPARE(m_list->icon("my.icon")->name(), QString("my.icon"));
        QVERIFY(m_list->icon("x"));
        QCOMPARE(m_list->icon("x")->name(), QString("pack » x"));
        QCOMPARE(m_list->iconDirectory("x"), iconsFolder() + "/pack");
        // Built-in and unknown keys have no file, so both are answered with the icons folder
        // itself.
        QCOMPARE(m_list->iconDirectory("grass"), iconsFolder());
        QCOMPARE(m_list->iconDirectory("nope"), iconsFolder());
        QCOMPARE(m_list->rowCount(), 60);
        // Rows follow the key order after every scan.
        const QStringList keys = keysInOrder(*m_list);
        QVERIFY(keys.indexOf("my.icon") < keys.indexOf("netherstar"));
        QCOMPARE(m_list->getIconIndex("x"), keys.indexOf("x"));
    }

    void removedUserFilesLeaveTheList()
    {
        writeIconImage(iconsFolder() + "/mine.png", Qt::blue);
        // Waits until the file is listed before removing it. Without this the last checks would
        // pass on a list that had never seen it.
        QTRY_VERIFY(m_list->icon("mine"));
        QVERIFY(QFile::remove(iconsFolder() + "/mine.png"));
        QTRY_VERIFY(!m_list->icon("mine"));
        QCOMPARE(m_list->rowCount(), 58);
    }

    void aChangedFileIsReloadedInPlace()
    {
        writeIconImage(iconsFolder() + "/mine.png", Qt::blue);
        m_list->directoryChanged(iconsFolder());
        settle();
        QCOMPARE(centreColour(m_list->getIcon("mine")), QColor(Qt::blue));
        // Made after the first load, so the signal found at the end belongs to the reload and not
        // to the blue picture.
        QSignalSpy updated(m_list.get(), &IconList::iconUpdated);
        // Written beside and moved over it, as the launcher and most editors write, so the folder sees it.
        writeIconImage(iconsFolder() + "/mine.png.new", Qt::yellow, "PNG", 20);
        QVERIFY(QFile::remove(iconsFolder() + "/mine.png"));
        QVERIFY(QFile::rename(iconsFolder() + "/mine.png.new", iconsFolder() + "/mine.png"));
        QTRY_COMPARE(centreColour(m_list->getIcon("mine")), QColor(Qt::yellow));
        QVERIFY(updated.contains(QVariantList{QString("mine")}));
    }

    void filesThatGiveNoImageAreSkipped()
    {
        // Unlike writeIconImage(), QFile::open() makes no parent folders. The list creates the
        // icons folder, which init() deleted, so that work has to end first.
        settle();
        QFile text(iconsFolder() + "/broken.png");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not an image");
        text.close();
        // A good file beside the bad one shows that the look took place and wasn't given up at
        // "broken.png"; the missing icon then means that it was skipped.
        writeIconImage(iconsFolder() + "/fine.png", Qt::blue);
        m_list->directoryChanged(iconsFolder());
        settle();
        QVERIFY(m_list->icon("fine"));
        QVERIFY(!m_list->icon("broken"));
    }

    // Icons come drawn-size from the pool: the window's thread never scales a large picture.
    void decodedIconsFitTheLargestSizeDrawn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("small") << QSize(32, 32) << QSize(32, 32);
        QTest::newRow("drawn size") << QSize(256, 256) << QSize(256, 256);
        QTest::newRow("large") << QSize(2048, 2048) << QSize(256, 256);
        // The longer side is brought to 256 and the other follows in proportion: 1024 by 512 is
        // divided by 4, giving 256 by 128.
        QTest::newRow("wide") << QSize(1024, 512) << QSize(256, 128);
        // Refused instead of scaled down: the result is a null image, whose size is 0 by 0. The
        // smaller side of 16 doesn't help, so one side alone can rule a picture out.
        QTest::newRow("too large") << QSize(4097, 16) << QSize(0, 0);
    }
    void decodedIconsFitTheLargestSizeDrawn()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, decoded);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
        const QImage icon = IconScan::decodeIcon(png);
        QCOMPARE(icon.size(), decoded);
        if (!icon.isNull()) {
            // The source is RGB32, so this format shows that the conversion is done while
            // decoding, even where the size needs no change.
            QCOMPARE(icon.format(), QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::red));
        }
    }

    void installIconCopiesOnlyIconFilesUnderPlainNames_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expectedFile");
        // An empty name means that the source's own file name is used. An empty expected file in
        // the rows below means that the install is refused.
        QTest::newRow("own name") << "logo.png" << QString() << "logo.png";
        QTest::newRow("a link") << "link:logo.png" << QString() << QString();
        QTest::newRow("given name") << "logo.png"
                                    << "pack_logo.png"
                                    << "pack_logo.png";
        QTest::newRow("parent folder in the name") << "logo.png"
                                                   << "../evil.png" << QString();
        QTest::newRow("sub folder in the name") << "logo.png"
                                                << "sub/evil.png" << QString();
        QTest::newRow("absolute name") << "logo.png"
                                       << "/tmp/evil.png" << QString();
        QTest::newRow("backslash in the name") << "logo.png"
                                               << "..\\evil.png" << QString();
        QTest::newRow("dot dot alone") << "logo.png"
                                       << ".." << QString();
        // The suffix check minds the case, as iconSuffixes() also shows, so "PNG" isn't taken for
        // "png".
        QTest::newRow("upper case suffix") << "LOGO.PNG" << QString() << QString();
        QTest::newRow("not an icon suffix") << "logo.txt" << QString() << QString();
    }
    void installIconCopiesOnlyIconFilesUnderPlainNames()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, expectedFile);
        const bool link = source.startsWith("link:");
        source.remove("link:");
        const QString sourcePath = m_dir.path() + "/src/" + source;
        // Each source holds a real PNG whatever its name, so "logo.txt" is refused for its suffix
        // and not for its content. In the link row the picture lies under ".real" and the plain
        // name is the link to it.
        writeIconImage(sourcePath + (link ? ".real" : ""), Qt::blue, "PNG");
        if (link)
            QVERIFY(QFile::link(sourcePath + ".real", sourcePath));
        // Ends the list's first look, so the icons folder is there and no earlier work is mixed
        // with the install.
        settle();

        const QString key = m_list->installIcon(sourcePath, name);
        settle();
        QStringList expected;
        if (!expectedFile.isEmpty()) {
            expected << expectedFile;
            QCOMPARE(key, QFileInfo(expectedFile).completeBaseName());
            // Shown from the copy, before the folder is read again.
            QVERIFY(m_list->iconFileExists(key));
            QCOMPARE(centreColour(m_list->getIcon(key)), QColor(Qt::blue));
        }
        // Covers both outcomes: the one copy under its expected name, or an empty folder after a
        // refusal.
        QCOMPARE(QDir(iconsFolder()).entryList(QDir::Files), expected);
        // The places where the refused names would have ended up if they had been joined to the
        // icons folder as they stand.
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/evil.png"));
        QVERIFY(!QFileInfo::exists(iconsFolder() + "/sub"));
        QVERIFY(!QFileInfo::exists("/tmp/evil.png"));
        // Needed between rows, as they share source names: QFile::link() fails where "logo.png"
        // already exists, and a link left behind would send the next row's write to its target.
        QDir(m_dir.path() + "/src").removeRecursively();
    }

    // A name the list knows is refused at once; a file that came after the last look stays too.
    void installIconNeverReplacesAFile_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("known to the list") << true;
        QTest::newRow("came meanwhile") << false;
    }
    void installIconNeverReplacesAFile()
    {
        QFETCH(bool, known);
        writeIconImage(m_dir.path() + "/new/taken.png", Qt::red);
        // The first look must end before "taken.png" is written. No event loop runs between that
        // write and the install in the second row, so the list can't know of the file by then.
        settle();
        writeIconImage(iconsFolder() + "/taken.png", Qt::blue);
        if (known) {
            m_list->directoryChanged(iconsFolder());
            settle();
        }
        // A known name gives an empty key at once. For the other file the key is returned, since
        // the copy comes later; that the copy then leaves the file alone is checked below.
        QCOMPARE(m_list->installIcon(m_dir.path() + "/new/taken.png", {}).isEmpty(), known);
        settle();
        m_list->directoryChanged(iconsFolder());
        settle();
        // After a new look the list shows what is on disk, so a red icon taken in at the install
        // doesn't count here. The next line reads the file itself, at the middle of its 16 pixels.
        QCOMPARE(centreColour(m_list->getIcon("taken")), QColor(Qt::blue));
        QCOMPARE(QImage(iconsFolder() + "/taken.png").pixelColor(8, 8), QColor(Qt::blue));
    }

    // A decoded picture is written on the pool, as a PNG under a plain new name; a name whose key has an icon
    // file already is refused, so an earlier import's icon stays.
    void installIconImageWritesNewPngsOnThePool_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asked");
        QTest::newRow("new name") << "ftb_pack_7.png" << true;
        QTest::newRow("parent folder in the name") << "../evil.png" << false;
        QTest::newRow("not a png name") << "ftb_pack_7.jpg" << false;
        // The folder holds "taken.jpg", not "taken.png". Both have the key "taken", so the name is
        // refused although no file would be overwritten.
        QTest::newRow("the key has a file") << "taken.png" << false;
    }
    void installIconImageWritesNewPngsOnThePool()
    {
        QFETCH(QString, name);
        QFETCH(bool, asked);
        writeIconImage(iconsFolder() + "/taken.jpg", Qt::blue, "JPG");
        m_list->directoryChanged(iconsFolder());
        settle();
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QCOMPARE(m_list->installIconImage(image, name), asked);
        // Waits for the pool alone and runs no event loop. The file is therefore written by now,
        // but the list may not show it yet, which is why the last check polls.
        QVERIFY(SerialPoolQueue::waitForAll(10000));
        QStringList expected{"taken.jpg"};
        // Put in front because the folder is read sorted by name and "ftb_pack_7.png" comes before
        // "taken.jpg".
        if (asked)
            expected.prepend(name);
        QCOMPARE(QDir(iconsFolder()).entryList(QDir::Files, QDir::Name), expected);
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/evil.png"));
        if (asked) {
            const QImage written(iconsFolder() + '/' + name, "PNG");
            // The file keeps the full 300 by 200; the limit of 256 that decodeIcon() applies
            // doesn't reach what is saved.
            QCOMPARE(written.size(), QSize(300, 200));
            QCOMPARE(written.pixelColor(10, 10), QColor(Qt::red));
            QTRY_VERIFY(m_list->icon(QFileInfo(name).completeBaseName()));
        }
    }

    // An icon copied in off the GUI thread shows before the folder is read again, and the later read keeps it.
    void anInstalledIconShowsAtOnce()
    {
        const int rows = m_list->rowCount();
        const QString path = iconsFolder() + "/pack.png";
        writeIconImage(path, Qt::red);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QSignalSpy updated(m_list.get(), &IconList::iconUpdated);
        // Gets the decoded picture along with the path. The checks below run without the event
        // loop in between, so the row, icon and signal must all come from this call.
        m_list->addInstalledIcon("pack", path, image);
        QCOMPARE(m_list->rowCount(), rows + 1);
        QVERIFY(m_list->iconFileExists("pack"));
        QCOMPARE(m_list->icon("pack")->getFilePath(), path);
        QCOMPARE(centreColour(m_list->getIcon("pack")), QColor(Qt::red));
        QVERIFY(updated.contains(QVariantList{QString("pack")}));
        // Now the folder's own listing finds the same file. It has to match the existing row by
        // key, or "pack" would be listed twice.
        m_list->directoryChanged(iconsFolder());
        settle();
        QCOMPARE(m_list->rowCount(), rows + 1);
        QCOMPARE(keysInOrder(*m_list).count("pack"), 1);
    }

    // A look at the folder that listed it before an icon was installed keeps the icon when its answer lands after
    // the install; the next look sees the file.
    void aListingFromBeforeAnInstallKeepsTheIcon()
    {
        // With one file already known, the stale listing below is a normal answer with content,
        // not an empty one.
        writeIconImage(iconsFolder() + "/kept.png", Qt::blue);
        m_list->directoryChanged(iconsFolder());
        settle();
        // The listing runs on the pool; its answer waits for this thread's event loop.
        m_list->directoryChanged(iconsFolder());
        QVERIFY(SerialPoolQueue::waitForAll(10000));
        const QString path = iconsFolder() + "/pack.png";
        writeIconImage(path, Qt::red);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        m_list->addInstalledIcon("pack", path, image);
        // Lets the listing made before the install land. It doesn't hold "pack", so taking it as
        // the full state of the folder would remove the row just added.
        QCoreApplication::processEvents();
        QVERIFY(m_list->iconFileExists("pack"));
        settle();
        QVERIFY(m_list->iconFileExists("pack"));
        QCOMPARE(keysInOrder(*m_list).count("pack"), 1);
    }

    void droppedLocalFilesAreInstalled()
    {
        writeIconImage(m_dir.path() + "/drop/dropped.png", Qt::blue);
        QMimeData data;
        // Mixes a remote address with a local file: the drop is still accepted, and the local file
        // is the one copied.
        data.setUrls(
            {QUrl("https://example.invalid/remote.png"), QUrl::fromLocalFile(m_dir.path() + "/drop/dropped.png")});
        // An ignored drop counts as handled but copies nothing, while a move or missing data is
        // turned down. The folder is checked again after settle(), as a copy queued by mistake
        // would show up only then.
        QVERIFY(m_list->dropMimeData(&data, Qt::IgnoreAction, -1, -1, {}));
        QVERIFY(!QFileInfo::exists(iconsFolder() + "/dropped.png"));
        QVERIFY(!m_list->dropMimeData(&data, Qt::MoveAction, -1, -1, {}));
        QVERIFY(!m_list->dropMimeData(nullptr, Qt::CopyAction, -1, -1, {}));
        settle();
        QVERIFY(!QFileInfo::exists(iconsFolder() + "/dropped.png"));
        QVERIFY(m_list->dropMimeData(&data, Qt::CopyAction, -1, -1, {}));
        settle();
        QVERIFY(QFileInfo::exists(iconsFolder() + "/dropped.png"));
        QVERIFY(m_list->icon("dropped"));
        QCOMPARE(m_list->mimeTypes(), QStringList{"text/uri-list"});
        QVERIFY(m_list->flags(m_list->index(0)) & Qt::ItemIsDropEnabled);
    }

    void builtInIconsCannotBeRemoved()
    {
        // A built-in icon has no file to remove, and an unknown key has no entry; both are
        // answered with false and the list stays as it was.
        QVERIFY(!m_list->deleteIcon("grass"));
        QVERIFY(!m_list->trashIcon("grass"));
        QVERIFY(!m_list->deleteIcon("nope"));
        QVERIFY(m_list->icon("grass"));
    }

    void aNewIconsFolderReplacesTheOldOnesIcons()
    {
        writeIconImage(iconsFolder() + "/old.png", Qt::blue);
        writeIconImage(m_dir.path() + "/other/fresh.png", Qt::red);
        m_list->directoryChanged(iconsFolder());
        settle();
        QVERIFY(m_list->icon("old"));

        // A change of another setting must leave the folder alone, even though the value passed
        // with it is a usable path.
        Setting unrelated({"InstanceDir"}, QString());
        m_list->SettingChanged(unrelated, m_dir.path() + "/other");
        QCOMPARE(m_list->getDirectory(), iconsFolder());

        Setting iconsDir({"IconsDir"}, QString());
        m_list->SettingChanged(iconsDir, m_dir.path() + "/other");
        // The directory is the new one as soon as the call returns, but the rows follow only when
        // the new folder has been read, hence the settle() before the icons are checked.
        QCOMPARE(m_list->getDirectory(), m_dir.path() + "/other");
        settle();
        QVERIFY(!m_list->icon("old"));
        QVERIFY(m_list->icon("fresh"));
        QDir(m_dir.path() + "/other").removeRecursively();
    }

    void writtenIconIsA128PixelImage()
    {
        const QString target = m_dir.path() + "/saved.png";
        // Uses an unknown key, so the fallback icon goes through drawing and writing as well.
        QVERIFY(writeIconCopy(*m_list, "nope", target));
        const QImage saved(target);
        QCOMPARE(saved.size(), QSize(128, 128));
        QFile::remove(target);
    }

    // A launch writes the icon each time; only a changed icon is encoded and written again.
    void writtenIconIsRewrittenOnlyWhenChanged()
    {
        // The program's version has its commit on a second line.
        const QString version = QCoreApplication::applicationVersion();
        // With such a two-line version, a second write of the same icon must still find the file
        // unchanged.
        QCoreApplication::setApplicationVersion("1.2.3\n0123abcd");
        const auto restoreVersion = qScopeGuard([&] { QCoreApplication::setApplicationVersion(version); });
        const QString target = m_dir.path() + "/kept.png";
        QVERIFY(writeIconCopy(*m_list, "grass", target));
        QVERIFY(QFileInfo::exists(target));
        // Moving the file's time back by an hour makes a rewrite plain to see, however coarse the
        // file system's time stamps are.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        QFile file(target);
        // Opened for reading and writing because WriteOnly would empty the file, and the next
        // write would then have a reason to replace it.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();

        // Returns true although nothing is written: the result says that the file holds the icon,
        // not that it was rewritten.
        QVERIFY(writeIconCopy(*m_list, "grass", target));
        QCOMPARE(QFileInfo(target).lastModified(), old);

        QVERIFY(writeIconCopy(*m_list, "tnt", target));
        QVERIFY(QFileInfo(target).lastModified() > old);
        QCOMPARE(QImage(target).pixelColor(64, 64),
                 m_list->getIcon("tnt").pixmap(QSize(128, 128)).toImage().pixelColor(64, 64));

        // A user file that replaces the built-in icon of the same key counts as a change too.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        writeIconImage(iconsFolder() + "/tnt.png", Qt::red);
        QTRY_VERIFY(m_list->iconFileExists("tnt"));
        // The key is "tnt" as in the write before, so the change has to be found from the picture
        // and not from the key.
        QVERIFY(writeIconCopy(*m_list, "tnt", target));
        QVERIFY(QFileInfo(target).lastModified() > old);
        const QImage saved(target);
        QCOMPARE(saved.pixelColor(saved.width() / 2, saved.height() / 2), QColor(Qt::red));
        QFile::remove(target);
    }

    void slotsFollowTheirOrder()
    {
        // Without any slot filled, the type is Unset and the icon null, and the key serves as the
        // name.
        OvxIcon entry("k", QString());
        QCOMPARE(entry.type(), Unset);
        QVERIFY(entry.icon().isNull());
        QCOMPARE(entry.name(), QString("k"));
        entry.replace(BuiltIn, "grass");
        QCOMPARE(entry.type(), BuiltIn);
        QVERIFY(entry.has(BuiltIn));
        QVERIFY(!entry.has(FromFile));
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // The file's slot wins over the built-in one while both are filled. Removing it brings the
        // built-in type back, and the path is empty again.
        entry.replace(FromFile, QIcon(QPixmap::fromImage(image)), "/b.png");
        QCOMPARE(entry.type(), FromFile);
        QCOMPARE(entry.getFilePath(), QString("/b.png"));
        entry.remove(FromFile);
        QCOMPARE(entry.type(), BuiltIn);
        QCOMPARE(entry.getFilePath(), QString());
        entry.remove(BuiltIn);
        // The theme name of a slot outlives its removal.
        QCOMPARE(entry.type(), BuiltIn);
    }

    void iconSuffixes()
    {
        QVERIFY(IconUtils::isIconSuffix("png"));
        QVERIFY(IconUtils::isIconSuffix("webp"));
        QVERIFY(!IconUtils::isIconSuffix("PNG"));
        QVERIFY(!IconUtils::isIconSuffix("txt"));
        // The order of the suffixes is part of the expected text, so a new suffix has to be added
        // here in its place.
        QCOMPARE(IconUtils::getIconFilter(), QString("(*.svg *.png *.ico *.gif *.jpg *.jpeg *.webp)"));
    }

    void findBestIconLooksOnlyDirectlyInTheFolder()
    {
        // The search is the pool's work in the launcher; here it is what is tested.
        const MainThreadCheck::AllowedHere allowed;
        const QString pack = m_dir.path() + "/pack";
        writeIconImage(pack + "/sub/logo.png", Qt::blue);
        QCOMPARE(IconUtils::findBestIconIn(pack, "logo"), QString());
        // A real PNG under a text suffix, so the match is ruled out by the name and not by the
        // content.
        writeIconImage(pack + "/logo.txt", Qt::blue, "PNG");
        QCOMPARE(IconUtils::findBestIconIn(pack, "logo"), QString());
        writeIconImage(pack + "/icon.png", Qt::blue);
        // The name may be given with or without its suffix; both find the same file.
        QCOMPARE(IconUtils::findBestIconIn(pack, "icon.png"), pack + "/icon.png");
        QCOMPARE(IconUtils::findBestIconIn(pack, "icon"), pack + "/icon.png");
        QDir(pack).removeRecursively();
    }
};

QUILL_GUI_TEST(IconListTest)
#include "IconListTest.moc"
