/*
 * Tests SkinList on real folders: how it reads them, keeps its rows, writes index.json and reacts
 * to changes made by itself, by the user or by other programs. Reading and writing happen on a
 * thread pool, so a test constructs the list, waits with loaded for the first rows, acts, and then
 * either retries a check or calls settled before it looks at the disk. The index helpers settle by
 * themselves. Where work must stay off the main thread, the tests capture the log and look for the
 * thread check's warning.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <optional>

#include "DiskQueuesSettled.h"
#include "LogCapture.h"
#include "ScopedEnvironment.h"
#include "SkinImages.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "WatchOwnerGoing.h"
#include "accounts/MinecraftAccount.h"
#include "skins/SkinList.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// The last path segment, abc123, matters: it becomes the file name when the profile name is
// already taken.
constexpr auto skinUrl = "https://textures.example/texture/abc123";

MinecraftAccount::Ptr accountWithoutSkin()
{
    auto account = MinecraftAccount::createBlankMSA();
    account->accountData()->profile.name = "Quillfeather";
    return account;
}

// The profile already carries the PNG bytes, so the list can add the account's skin from memory.
// The variant "slim" and cape "c1" are the values the tests look for in the row.
MinecraftAccount::Ptr accountWithSkin(const QString& name = "Quillfeather")
{
    auto account = MinecraftAccount::createBlankMSA();
    MinecraftProfile& profile = account->accountData()->profile;
    profile.name = name;
    profile.skin.url = skinUrl;
    profile.skin.variant = "slim";
    profile.skin.data = SkinImages::png(SkinImages::patterned());
    profile.currentCape = "c1";
    return account;
}

// The list writes its index on the pool: what a check reads is there once every write has ended and the
// list was told, and has looked at what it wrote.
void settled()
{
    // The order counts: first the writes end, then their posted notices are delivered to the list,
    // and last the work those notices started is waited for. QVERIFY leaves only this function
    // when it fails; the calling test is marked as failed but runs on.
    QVERIFY(DurableWrites::waitForAll(10000));
    QCoreApplication::sendPostedEvents();
    QVERIFY(diskQueuesSettled());
}

// The list reads its folder on the pool: true once its first rows came.
bool loaded(const SkinList& list)
{
    return QTest::qWaitFor([&] { return list.isLoaded(); }, 10000);
}

// Installs on the pool and waits for the answer: empty on success, else why not.
QString install(SkinList& list, const QString& path)
{
    std::optional<QString> answer;
    list.installSkin(path, [&](const QString& error) { answer = error; });
    return QTest::qWaitFor([&] { return answer.has_value(); }, 10000) ? *answer : QString("no answer");
}

// Settles first, so it shows the index after all pending writes. Text that is not JSON gives an
// empty array, just like an index without skins, so tests that need the file itself check
// separately that it exists.
QJsonArray indexRecords(const QString& folder)
{
    settled();
    return QJsonDocument::fromJson(readFile(QDir(folder).filePath("index.json"))).object().value("skins").toArray();
}

// A record that is not an object, or has no name, appears as an empty string instead of being
// skipped, so a wrong record cannot hide.
QStringList indexNames(const QString& folder)
{
    QStringList names;
    for (const QJsonValue& record : indexRecords(folder))
        names << record.toObject().value("name").toString();
    return names;
}

// Puts an index in place as another program would, past the list and its write queue. Called
// before the list is built, it sets the records the first read finds.
void writeIndex(const QString& folder, const QJsonArray& records)
{
    writeFile(QDir(folder).filePath("index.json"), QJsonDocument(QJsonObject{{"skins", records}}).toJson());
}

QStringList rowNames(const SkinList& list)
{
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names << list.data(list.index(row), Qt::DisplayRole).toString();
    return names;
}

// Tells whether the index was written anew: a write that puts a new file in place of the old one
// gives another inode even when the bytes are the same. Returns 0 when the file cannot be looked
// at, so a test that relies on it should rule out 0 first.
ino_t inodeOf(const QString& path)
{
    settled();
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A skins folder inside a temporary folder, so a path that climbs out of it is seen.
struct Folder
{
    Folder() { QDir().mkpath(path); }
    QString file(const QString& name) const { return QDir(path).filePath(name); }
    void skin(const QString& name, const QImage& image = SkinImages::patterned()) const
    {
        SkinImages::write(file(name), image);
    }

    // Declared before path, which is built from it. When the test ends the whole temporary tree
    // goes, including anything that landed beside the skins folder.
    QTemporaryDir root;
    QString path = root.filePath("skins");
};
}  // namespace

// Each test builds its own folder before its list, so the list is destroyed first and its folder
// still exists at that moment.
class SkinListTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyFolderWritesTheIndexOnlyWhenTheListGoes()
    {
        Folder folder;
        {
            SkinList list(nullptr, folder.path, accountWithoutSkin());
            QVERIFY(loaded(list));
            QCOMPARE(list.rowCount(), 0);
            settled();
            // Having no rows is no reason to write: a list that only looked at an empty folder
            // leaves it empty while it lives.
            QVERIFY(!QFileInfo::exists(folder.file("index.json")));
        }
        // The list's end only queues the index write, so the file may appear after the closing
        // brace.
        settled();
        QVERIFY(QFileInfo::exists(folder.file("index.json")));
        QCOMPARE(indexRecords(folder.path), QJsonArray());
    }

    void aListThatGoesDropsItsWatchAtOnceAndClosesItLater()
    {
        // Watches of lists from earlier tests may still be closing. They have to be gone before
        // this one is observed, or they would be counted with it.
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        Folder folder;
        folder.skin("a.png");
        const WatchOwnerGoing going;
        // Held by pointer so that the test decides the moment of destruction and can check right
        // after reset, before any event is handled.
        auto list = std::make_unique<SkinList>(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(*list));
        QVERIFY(going.watching());
        list.reset();
        going.checkWentWithoutClosing();
        settled();
    }

    void missingFolderIsCreated()
    {
        QTemporaryDir root;
        // Two missing levels lie above the folder, so the whole path has to be made, not just its
        // last part.
        const QString path = root.filePath("a/b/skins");
        SkinList list(nullptr, path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(list.getDir(), QDir(path).absolutePath());
    }

    // The folder removed behind the list's back is made again by the list's next read, and its rows go.
    void aFolderRemovedWhileWatchedIsMadeAgain()
    {
        Folder folder;
        folder.skin("b.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(rowNames(list), QStringList{"b"});
        // The list's own index write may put a file in the folder while it goes.
        settled();
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder.path).removeRecursively(), 5000);
        // Both halves are needed: the folder can exist again before the read has emptied the rows,
        // and the rows alone would not show that it was made again.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.path).isDir() && rowNames(list).isEmpty(), 5000);
    }

    // The kernel drops the watch of a folder that went: the folder made again is watched again.
    void aFolderMadeAgainIsWatchedAgain()
    {
        Folder folder;
        folder.skin("b.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        // The list's own index write may put a file in the folder while it goes.
        settled();
        QTRY_VERIFY_WITH_TIMEOUT(QDir(folder.path).removeRecursively(), 5000);
        // The read that made the folder again has landed, so its watch is there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.path).isDir() && rowNames(list).isEmpty(), 5000);
        settled();
        folder.skin("c.png");
        // Nothing here calls update, so the row can come only if the new folder is being watched.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(list), QStringList{"c"}, 5000);
    }

    void skinAddedByAnotherProgramBecomesARowAndEntersTheIndex()
    {
        Folder folder;
        folder.skin("b.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(rowNames(list), QStringList{"b"});
        folder.skin("a.png", SkinImages::patterned(64, 32));
        // The added file sorts before the one already listed, so the new row has to go in at the
        // front and not at the end.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(list), (QStringList{"a", "b"}), 5000);
        const SkinModel* added = list.skin("a");
        QVERIFY(added);
        QCOMPARE(added->getModel(), SkinModel::CLASSIC);
        // A file without a record starts with no cape and no address; there is nothing yet to take
        // them from.
        QVERIFY(added->getCapeId().isEmpty() && added->getURL().isEmpty());
        QCOMPARE(indexNames(folder.path), (QStringList{"a", "b"}));
    }

    void aSaveCausesAtMostOneRebuildAndNoSecondWrite()
    {
        Folder folder;
        folder.skin("a.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        // Let the watcher's reports of the construction's save settle.
        QTest::qWait(300);
        // Created after the wait, so rebuilds from the construction are not counted against the
        // save below.
        QSignalSpy rebuilds(&list, &SkinList::rebuilt);
        list.save();
        const ino_t written = inodeOf(folder.file("index.json"));
        QVERIFY(written != 0);
        QTest::qWait(500);
        // The list's own write is also reported by its watcher. One read in answer is accepted,
        // but a read that saved again would start an endless round of writing and reading.
        QVERIFY2(rebuilds.count() <= 1, qPrintable(QString::number(rebuilds.count())));
        // Half a second after the save the index still has the same inode, so no second write has
        // replaced it.
        QCOMPARE(inodeOf(folder.file("index.json")), written);
    }

    // The list learns the state of the index it wrote on the pool, not on the GUI thread once the write landed.
    void theWrittenIndexIsLookedAtOffTheGuiThread()
    {
        Folder folder;
        folder.skin("a.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        settled();
        // Starts only once the construction's work is over, so a warning in it can come only from
        // the save and what follows.
        LogCapture log;
        list.save();
        settled();
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        QCOMPARE(indexNames(folder.path), QStringList{"a"});
    }

    void indexEditedByAnotherProgramIsReadAgain()
    {
        Folder folder;
        folder.skin("a.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QTest::qWait(100);
        // Written beside and renamed over the old one, as careful programs do.
        const QString temporary = QDir(folder.root.path()).filePath("index.json");
        // Written in the root above the skins folder: the same file system lets it be moved in by
        // a rename, and the list does not see it half written.
        writeIndex(folder.root.path(), {QJsonObject{{"name", "a"}, {"model", "SLIM"}}});
        // QFile::rename does not replace an existing file, so the old index has to go first. For a
        // moment the folder has no index, and a read in that gap must not be the last word; the
        // check below therefore retries.
        QFile::remove(folder.file("index.json"));
        QVERIFY(QFile::rename(temporary, folder.file("index.json")));
        QTRY_COMPARE_WITH_TIMEOUT(list.skin("a")->getModel(), SkinModel::SLIM, 5000);
    }

    void recordsAgainstTheFolder()
    {
        Folder folder;
        folder.skin("kept.png");
        folder.skin("twice.png");
        // Six records, of which three may survive. "../skins/kept" leads back to a file that
        // exists, so only a check of the name itself can drop it, not a check for the file.
        writeIndex(folder.path,
                   {QJsonObject{{"name", "kept"}, {"model", "SLIM"}, {"capeId", "c9"}}, QJsonObject{{"name", "gone"}},
                    QJsonObject{{"name", "twice"}}, QJsonObject{{"name", "twice"}},
                    QJsonObject{{"name", "../skins/kept"}}, "not an object"});
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        // The missing file and the climbing name are dropped; the two records of one name both stay and the
        // folder adds no third.
        QCOMPARE(rowNames(list), (QStringList{"kept", "twice", "twice"}));
        QCOMPARE(list.skin("kept")->getModel(), SkinModel::SLIM);
        QCOMPARE(list.skin("kept")->getCapeId(), "c9");
        // Saved again, the index holds what the rows hold: the dropped records are gone and both
        // records named "twice" are still there.
        list.save();
        QCOMPARE(indexNames(folder.path), (QStringList{"kept", "twice", "twice"}));
    }

    void brokenIndexCostsOnlyItsRecords()
    {
        Folder folder;
        folder.skin("a.png");
        writeFile(folder.file("index.json"), "{ not json");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(rowNames(list), QStringList{"a"});
        // The folder scan brought it back, so the index was rewritten.
        QCOMPARE(indexNames(folder.path), QStringList{"a"});
    }

    void onlyLowerCasePngFilesAreListed()
    {
        Folder folder;
        // Each of the four files fails for one reason of its own: the case of the suffix, another
        // suffix, a wrong size, and not being an image.
        folder.skin("upper.PNG");
        folder.skin("other.jpg");
        folder.skin("big.png", SkinImages::patterned(128, 128));
        writeFile(folder.file("notes.txt"), "x");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(list.rowCount(), 0);
    }

    // The expected answer is the text for the user, and an empty one means success. Names are
    // relative to a folder outside the skins folder, made anew for each row.
    void installChecks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("answer");
        QTest::newRow("empty path") << ""
                                    << "Path is empty.";
        QTest::newRow("missing file") << "missing.png"
                                      << "File doesn't exist.";
        QTest::newRow("folder") << "folder"
                                << "Not a file.";
        QTest::newRow("128x128") << "big.png"
                                 << "Skin images must be 64x64 or 64x32 pixel PNG files.";
        QTest::newRow("upper-case suffix") << "upper.PNG"
                                           << "Skin images must be 64x64 or 64x32 pixel PNG files.";
        // The suffix decides before the content does: the pattern has a valid size and would pass
        // under a .png name.
        QTest::newRow("valid image named .jpg") << "skin.jpg"
                                                << "Skin images must be 64x64 or 64x32 pixel PNG files.";
        QTest::newRow("64x32") << "old.png"
                               << "";
    }
    void installChecks()
    {
        QFETCH(QString, source);
        QFETCH(QString, answer);
        Folder folder;
        QTemporaryDir outside;
        QDir().mkpath(outside.filePath("folder"));
        SkinImages::write(outside.filePath("big.png"), SkinImages::patterned(128, 128));
        SkinImages::write(outside.filePath("upper.PNG"), SkinImages::patterned());
        SkinImages::write(outside.filePath("skin.jpg"), SkinImages::patterned());
        SkinImages::write(outside.filePath("old.png"), SkinImages::patterned(64, 32));
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(install(list, source.isEmpty() ? QString() : outside.filePath(source)), answer);
        // The copy may exist only after success. The empty row is left out because an empty name
        // stands for the skins folder itself, which does exist.
        if (!source.isEmpty())
            QCOMPARE(QFileInfo::exists(folder.file(source)), answer.isEmpty());
    }

    void installPicksAFreeName()
    {
        Folder folder;
        folder.skin("steve.png", SkinImages::filled(64, 64, Qt::red));
        folder.skin("steve1.png", SkinImages::filled(64, 64, Qt::green));
        QTemporaryDir outside;
        SkinImages::write(outside.filePath("steve.png"), SkinImages::filled(64, 64, Qt::blue));
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        // steve.png and steve1.png are taken, so the new file becomes steve2.png. Three different
        // colours make it plain which file was written.
        QCOMPARE(install(list, outside.filePath("steve.png")), QString());
        // Compared byte for byte: the install copies the file and does not encode the image again.
        QCOMPARE(readFile(folder.file("steve2.png")), readFile(outside.filePath("steve.png")));
        QCOMPARE(readFile(folder.file("steve.png")), SkinImages::png(SkinImages::filled(64, 64, Qt::red)));
        // The install's answer can come before the folder has been read again, so the row is
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(list.skin("steve2"), 5000);
    }

    void uniqueFileNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("answer");
        QTest::newRow("free") << QStringList{} << "a.png"
                              << "a.png";
        QTest::newRow("taken") << QStringList{"a.png"} << "a.png"
                               << "a1.png";
        // The name is built as base, number, dot and suffix. With an empty suffix the dot remains,
        // so "a" becomes "a1." when it is taken.
        QTest::newRow("without suffix still gets the dot") << QStringList{"a"} << "a"
                                                           << "a1.";
    }
    void uniqueFileNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, wanted);
        QFETCH(QString, answer);
        QTemporaryDir dir;
        for (const QString& name : existing)
            writeFile(dir.filePath(name), "x");
        QCOMPARE(SkinList::getUniqueFile(dir.path(), wanted), dir.filePath(answer));
    }

    void allNamesTakenGivesNoName()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("a.png"), "x");
        // With a.png and a1.png to a256.png taken, the search has to give up with an empty name.
        // Callers must therefore treat an empty answer as a failure and not as a path.
        for (int n = 1; n <= 256; ++n)
            writeFile(dir.filePath(QString("a%1.png").arg(n)), "x");
        QCOMPARE(SkinList::getUniqueFile(dir.path(), "a.png"), QString());
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "abcdef"
                               << "abcdef.png";
        QTest::newRow("png suffix kept once") << "steve.png"
                                              << "steve.png";
        // The dot before a foreign suffix becomes an underscore and .png is added, so no skin can
        // ever be named index.json and overwrite the index.
        QTest::newRow("index file") << "index.json"
                                    << "index_json.png";
        // The two dots and the slash are replaced one by one, which gives three underscores and a
        // name without any path in it.
        QTest::newRow("climbing") << "../x"
                                  << "___x.png";
        // An empty name would leave just the suffix, so a fixed base name is used.
        QTest::newRow("empty") << ""
                               << "skin.png";
        QTest::newRow("dashes and underscores stay") << "a-b_c"
                                                     << "a-b_c.png";
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        QCOMPARE(SkinList::safeSkinFileName(name), fileName);
    }

    // The name is the profile name made safe, or the last segment of the skin's address when that
    // is taken. In the second row Quillfeather.png exists already, so the skin lands in
    // abc123.png.
    void accountSkinIsAddedOnce_data()
    {
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("under the profile name") << "Quillfeather" << false << "Quillfeather.png";
        QTest::newRow("under the url's last segment") << "Quillfeather" << true << "abc123.png";
        QTest::newRow("an unsafe profile name stays in the folder") << "../Quill" << false << "___Quill.png";
    }
    void accountSkinIsAddedOnce()
    {
        QFETCH(QString, profileName);
        QFETCH(bool, nameTaken);
        QFETCH(QString, fileName);
        Folder folder;
        if (nameTaken)
            folder.skin("Quillfeather.png", SkinImages::filled(64, 64, Qt::red));
        SkinList list(nullptr, folder.path, accountWithSkin(profileName));
        QVERIFY(loaded(list));
        // Rows are looked up by name without the suffix, so "abc123.png" is asked for as "abc123".
        const SkinModel* skin = list.skin(QFileInfo(fileName).completeBaseName());
        QVERIFY(skin);
        QCOMPARE(skin->getModel(), SkinModel::SLIM);
        QCOMPARE(skin->getCapeId(), "c1");
        QCOMPARE(skin->getURL(), QString(skinUrl));
        QCOMPARE(list.getSelectedAccountSkin(), list.getSkinIndex(skin->name()));
        if (nameTaken)
            QCOMPARE(readFile(folder.file("Quillfeather.png")), SkinImages::png(SkinImages::filled(64, 64, Qt::red)));
        // This is where "../Quill" would land if it were joined to the skins folder unchanged.
        QVERIFY(!QFileInfo::exists(folder.root.filePath("Quill.png")));
        // The taken name belongs to another skin, which keeps its own row; the account's skin adds
        // one and no more.
        QCOMPARE(list.rowCount(), nameTaken ? 2 : 1);
    }

    void accountSkinAlreadyIndexedOnlyUpdatesItsRow()
    {
        Folder folder;
        folder.skin("mine.png");
        // The record matches the account by its address, not by its name: the file is "mine" while
        // the profile is "Quillfeather". The old model, CLASSIC, lets the update be seen.
        writeIndex(folder.path, {QJsonObject{{"name", "mine"}, {"url", skinUrl}, {"model", "CLASSIC"}}});
        const ino_t before = inodeOf(folder.file("index.json"));
        SkinList list(nullptr, folder.path, accountWithSkin());
        QVERIFY(loaded(list));
        QCOMPARE(rowNames(list), QStringList{"mine"});
        QCOMPARE(list.skin("mine")->getModel(), SkinModel::SLIM);
        QCOMPARE(list.skin("mine")->getCapeId(), "c1");
        // The row took the account's model and cape, but that alone does not write the index while
        // the list lives. inodeOf settles first, so a queued write would show here.
        QCOMPARE(inodeOf(folder.file("index.json")), before);
    }

    // An account without a skin address is matched to the first row that has none either. Row 0
    // has one, so the answer is 1; with no rows at all it is -1.
    void selectedAccountSkinWithoutUrlIsTheFirstWithoutUrl()
    {
        Folder folder;
        folder.skin("a.png");
        folder.skin("b.png");
        writeIndex(folder.path, {QJsonObject{{"name", "a"}, {"url", "https://x/a"}}, QJsonObject{{"name", "b"}}});
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(list.getSelectedAccountSkin(), 1);
        Folder empty;
        SkinList none(nullptr, empty.path, accountWithoutSkin());
        QVERIFY(loaded(none));
        QCOMPARE(none.getSelectedAccountSkin(), -1);
    }

    void renameThroughTheModel()
    {
        Folder folder;
        folder.skin("a.png");
        folder.skin("b.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        const QModelIndex a = list.index(0);
        // Giving a row the name it already has counts as success. The next two calls are refused:
        // one asks for a name in use, the other uses a role that does not edit.
        QVERIFY(list.setData(a, "a", Qt::EditRole));
        QVERIFY(!list.setData(a, "b", Qt::EditRole));
        QVERIFY(!list.setData(a, "c", Qt::DisplayRole));
        QVERIFY(list.setData(a, "c", Qt::EditRole));
        QCOMPARE(list.index(0).data().toString(), "c");
        // The model shows the new name at once, while the file may follow later, so it is waited
        // for.
        QTRY_VERIFY(QFileInfo::exists(folder.file("c.png")));
        QVERIFY(!QFileInfo::exists(folder.file("a.png")));
        // The renamed row keeps its place, so "c" stands before "b" in the index although it would
        // sort after it.
        QCOMPARE(indexNames(folder.path), (QStringList{"c", "b"}));
    }

    void updateSkinChangesOrAddsOneRow()
    {
        Folder folder;
        folder.skin("a.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        // A copy, so the row stays as it was until updateSkin hands the changes back. The name
        // ties the copy to its row.
        SkinModel changed = *list.skin("a");
        changed.setModel(SkinModel::SLIM);
        changed.setURL("https://x/a");
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        list.updateSkin(&changed);
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.skin("a")->getModel(), SkinModel::SLIM);
        QCOMPARE(indexRecords(folder.path).first().toObject().value("url").toString(), "https://x/a");

        folder.skin("new.png");
        // The skin the caller decoded for itself, as an import does on the pool.
        const SkinModel added = [&folder] {
            const MainThreadCheck::AllowedHere testsOwnDecode;
            return SkinModel(folder.file("new.png"));
        }();
        list.updateSkin(&added);
        // One insertion for both calls: "a" was changed in place, and only "new" became a row.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(list.data(list.index(list.rowCount() - 1), Qt::UserRole).toString(), "new");
    }

    void deleteRemovesRowAndFile()
    {
        QTemporaryDir dataHome;
        // On Linux the user's trash lies in the Trash folder under XDG_DATA_HOME. Pointing it to a
        // temporary folder keeps the test out of the real trash and lets it look for the file.
        ScopedEnvironment environment{{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())}};
        Folder folder;
        folder.skin("a.png");
        folder.skin("b.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        // An unknown name is answered with false and must not touch any row or file.
        QVERIFY(!list.deleteSkin("nothing"));
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        LogCapture log;
        QVERIFY(list.deleteSkin("a"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(rowNames(list), QStringList{"b"});
        // The file goes on the pool, and the read after it finds no row to bring back.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder.file("a.png")), 5000);
        // Leaves time for the watcher's report and the read it starts, which could bring the row
        // back if the file were still listed.
        QTest::qWait(300);
        QCOMPARE(rowNames(list), QStringList{"b"});
        QCOMPARE(indexNames(folder.path), QStringList{"b"});
        // The file was moved to the trash and not erased, so the user can get it back.
        QVERIFY(QFileInfo::exists(dataHome.filePath("Trash/files/a.png")));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    void drops()
    {
        Folder folder;
        QTemporaryDir outside;
        SkinImages::write(outside.filePath("dropped.png"), SkinImages::patterned());
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        QCOMPARE(list.mimeTypes(), QStringList{"text/uri-list"});
        QMimeData remote;
        remote.setUrls({QUrl("https://example.invalid/skin.png")});
        // A remote address is accepted as a drop, but nothing is fetched for it: the folder is
        // still empty a few lines below. Moving is refused even for the same data.
        QVERIFY(list.dropMimeData(&remote, Qt::CopyAction, -1, -1, {}));
        QVERIFY(!list.dropMimeData(&remote, Qt::MoveAction, -1, -1, {}));
        QMimeData noUrls;
        noUrls.setText("skin.png");
        // Text that looks like a file name is not enough; without a list of addresses the drop is
        // refused.
        QVERIFY(!list.dropMimeData(&noUrls, Qt::CopyAction, -1, -1, {}));
        QCOMPARE(QDir(folder.path).entryList(QDir::Files), QStringList());
        QMimeData local;
        local.setUrls({QUrl::fromLocalFile(outside.filePath("dropped.png"))});
        LogCapture log;
        QVERIFY(list.dropMimeData(&local, Qt::CopyAction, -1, -1, {}));
        // Copied on the pool, then read in.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(list), QStringList{"dropped"}, 5000);
        QVERIFY(QFileInfo::exists(folder.file("dropped.png")));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    void currentFolderIsListedButNotWatched()
    {
        Folder folder;
        folder.skin("a.png");
        const QString previous = QDir::currentPath();
        // The current folder belongs to the whole process, so it is put back at the end, before
        // the temporary folder is deleted and other tests run.
        QDir::setCurrent(folder.path);
        {
            SkinList list(nullptr, ".", accountWithoutSkin());
            QVERIFY(loaded(list));
            QCOMPARE(rowNames(list), QStringList{"a"});
            folder.skin("b.png");
            QTest::qWait(300);
            // The new file stays unlisted because a list opened on "." gets no reports. Here the
            // wait shows that nothing happens, so it cannot be a retry.
            QCOMPARE(rowNames(list), QStringList{"a"});
        }
        QDir::setCurrent(previous);
    }

    // The folder is listed and its images decoded on the pool: the rows arrive after the pool's work, and the
    // main thread touched no file for them.
    void rowsArriveAfterThePoolRead()
    {
        Folder folder;
        folder.skin("a.png");
        writeIndex(folder.path, {QJsonObject{{"name", "a"}, {"model", "SLIM"}}});
        // Has no record, so its row can come only from the folder scan, while "a" also takes its
        // model from the index.
        folder.skin("b.png");
        LogCapture log;
        // Optional, so that the list can be built while the pool is blocked and still live after
        // the blocker has gone.
        std::optional<SkinList> list;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            list.emplace(nullptr, folder.path, accountWithoutSkin());
            // Gives an early answer the chance to arrive. Without this the empty list below would
            // prove little, as no posted event would have been handled.
            QCoreApplication::processEvents();
            QCOMPARE(list->rowCount(), 0);
            QVERIFY(!list->isLoaded());
        }
        QVERIFY(loaded(*list));
        QCOMPARE(rowNames(*list), (QStringList{"a", "b"}));
        QCOMPARE(list->skin("a")->getModel(), SkinModel::SLIM);
        QVERIFY(!list->data(list->index(1), Qt::DecorationRole).value<QImage>().isNull());
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // A read after a change decodes only the files that changed: a file with the size and time it had keeps
    // its texture, and rows that stay are changed in place, so the chosen skin stays chosen.
    void aReadAgainDecodesOnlyChangedFiles()
    {
        Folder folder;
        folder.skin("b.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        const QImage texture = list.skin("b")->getTexture();
        QVERIFY(!texture.isNull());
        // Stands for a view on the list: its current index is a persistent one and follows the row
        // only if the model inserts and removes rows properly instead of resetting.
        QItemSelectionModel selection(&list);
        selection.setCurrentIndex(list.index(0), QItemSelectionModel::ClearAndSelect);
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        const QByteArray path = QFile::encodeName(folder.file("b.png"));
        struct stat before
        {
        };
        QVERIFY(::stat(path.constData(), &before) == 0);
        // No image now, but only a decode would tell.
        writeFile(folder.file("b.png"), QByteArray(before.st_size, 'x'));
        // Both times go back with their nanoseconds. Together with the equal size the file looks
        // untouched, so a read that decoded it anyway would find no image and drop the row.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
        // A second, really changed file shows that the read took place; without it, kept rows
        // could just mean that nothing was read.
        folder.skin("a.png", SkinImages::patterned(64, 32));
        list.update();
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(list), (QStringList{"a", "b"}), 10000);
        QCOMPARE(list.skin("b")->getTexture(), texture);
        QCOMPARE(resets.size(), 0);
        // "a" went in at row 0 and pushed "b" to row 1. The selection moved along with it, so the
        // chosen skin is still the chosen one.
        QCOMPARE(selection.currentIndex(), list.index(1));
    }

    // A list that goes before its rows came writes no index: an empty one would lose every record.
    void aListThatGoesBeforeItsRowsKeepsTheIndex()
    {
        Folder folder;
        folder.skin("a.png");
        writeIndex(folder.path, {QJsonObject{{"name", "a"}, {"model", "SLIM"}, {"capeId", "c9"}}});
        const QByteArray before = readFile(folder.file("index.json"));
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // Declared after the blocker and therefore destroyed before it, so the list goes while
            // its first read is still held back.
            SkinList list(nullptr, folder.path, accountWithoutSkin());
        }
        QTest::qWait(100);
        settled();
        // The bytes are compared, not the records, so even a rewrite with the same content in
        // another layout would be noticed.
        QCOMPARE(readFile(folder.file("index.json")), before);
    }

    // An edit made while a read is under way is not taken back when the read lands: the folder is read again
    // after it.
    void anEditDuringAReadStays()
    {
        Folder folder;
        folder.skin("a.png");
        SkinList list(nullptr, folder.path, accountWithoutSkin());
        QVERIFY(loaded(list));
        folder.skin("b.png");
        QSignalSpy rebuilt(&list, &SkinList::rebuilt);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // Asks for a read that the blocked pool cannot finish, so the edit below falls between
            // the request and its result.
            list.update();
            SkinModel changed = *list.skin("a");
            changed.setModel(SkinModel::SLIM);
            list.updateSkin(&changed);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(list), (QStringList{"a", "b"}), 10000);
        // Had the read's result simply replaced the rows, "a" would be back at the model it had
        // before the edit.
        QCOMPARE(list.skin("a")->getModel(), SkinModel::SLIM);
        settled();
        QCOMPARE(indexRecords(folder.path).first().toObject().value("model").toString(), "SLIM");
    }
};

// The moc output is included below because a class with Q_OBJECT is declared in this .cpp file and
// not in a header.
QUILL_GUI_TEST(SkinListTest)
#include "SkinListTest.moc"
