/*
 * Edits the component list of a pack and checks the rows in memory, the files on disk and the
 * order in which the two change. A test builds a PackFixture, fills its profile, calls one editing
 * method and then waits for the writes before it looks at any file. Copies, patch files and the
 * pack file are written on a thread pool, so a check made too early would see the old state. Slow
 * sources are played by named pipes, failures by missing files or by something in the way, and the
 * slow or failing step shows what is listed before, during and after it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "HeldDurableSync.h"
#include "LogCapture.h"
#include "PackFixture.h"
#include "TestRegistry.h"
#include "meta/Index.h"
#include "meta/MetaContext.h"
#include "meta/Version.h"
#include "util/MainThreadCheck.h"
#include "versionfiles/OneSixVersionFormat.h"
#include "versionfiles/ProfileUtils.h"

namespace {
// The call to buildingFromScratch comes first and is made for an empty list too, which is why
// tests with no starting components still call fill(pack, {}).
void fill(PackFixture& pack, const QStringList& uids)
{
    pack.profile->buildingFromScratch();
    for (const QString& uid : uids)
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), uid));
}

// Reads row by row through the model, so the result shows the order of the list and not only its
// content.
QStringList uids(const PackProfile& profile)
{
    QStringList result;
    for (int row = 0; row < profile.rowCount(); ++row)
        result << profile.getComponent(row)->getID();
    return result;
}

// Creates the parent folders as needed. The file is closed when the function returns, so its
// content can be read at once. A failed open marks the test as failed and leaves this helper only.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Sorted by name, so that the result can be compared with a fixed list. A folder that does not
// exist gives an empty list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Opens the pipe at `path` for writing 1.5 s from now, writes `content` and closes it. A writer can open the
// pipe without waiting only once the copy has opened it to read; a short write shows as a wrong copy.
std::thread feedPipeLater(const QString& path, const QByteArray& content)
{
    // The path and the content are captured by value because the thread runs on after this
    // function has returned.
    return std::thread([path = QFile::encodeName(path), content] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        int pipe = -1;
        // A non-blocking open for writing fails while the pipe has no reader, so it is tried again
        // every 10 ms. The limit of 1000 attempts, about 10 s, lets the thread end and be joined
        // even if no copy ever opens the pipe.
        for (int attempt = 0; pipe < 0 && attempt < 1000; ++attempt) {
            pipe = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (pipe < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pipe < 0)
            return;
        // With empty content, opening and closing the pipe is enough: the reader gets the end of
        // the file and the copy is an empty file.
        if (!content.isEmpty()) [[maybe_unused]]
            const ssize_t written = ::write(pipe, content.constData(), std::size_t(content.size()));
        ::close(pipe);
    });
}
}  // namespace

// Editing the component list: moves, removals, the check box, customizing and the user's own files.
class PackEditTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void move_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("expected");
        const QStringList three{"a.a", "a.b", "a.c"};
        // Up means towards row 0: a.b at row 1 changes places with a.a.
        QTest::newRow("second up") << three << 1 << int(PackProfile::Up) << QStringList{"a.b", "a.a", "a.c"};
        QTest::newRow("second down") << three << 1 << int(PackProfile::Down) << QStringList{"a.a", "a.c", "a.b"};
        // Rows whose expected list equals the starting list stand for moves that must do nothing.
        // The test below also uses that equality to expect no signal.
        QTest::newRow("first up") << three << 0 << int(PackProfile::Up) << three;
        QTest::newRow("last down") << three << 2 << int(PackProfile::Down) << three;
        QTest::newRow("only row") << QStringList{"a.a"} << 0 << int(PackProfile::Down) << QStringList{"a.a"};
        // Row 3 is just past the end, but one step up from it is row 2, which exists. Checking
        // only the target row would let this through, and the same holds for row -1 moved down to
        // row 0.
        QTest::newRow("outside") << three << 3 << int(PackProfile::Up) << three;
        QTest::newRow("negative") << three << -1 << int(PackProfile::Down) << three;
    }
    void move()
    {
        QFETCH(QStringList, start);
        QFETCH(int, row);
        QFETCH(int, direction);
        QFETCH(QStringList, expected);
        PackFixture pack;
        fill(pack, start);
        QSignalSpy moved(pack.profile.get(), &QAbstractItemModel::rowsMoved);
        pack.profile->move(row, PackProfile::MoveDirection(direction));
        QCOMPARE(uids(*pack.profile), expected);
        // A real move must be announced exactly once and a refused one not at all, since views
        // follow the model by these signals.
        QCOMPARE(moved.size(), start == expected ? 0 : 1);
        // Looking up by uid must still find the right component after the rows have changed
        // places.
        for (const QString& uid : expected)
            QCOMPARE(pack.profile->getComponent(uid)->getID(), uid);
    }

    void insertionRefusesEmptyAndListedUids()
    {
        PackFixture pack;
        fill(pack, {"a.a"});
        // An expected message has to be announced before the call that logs it. If it does not
        // come, the test fails, so these lines check the warning as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Attempt to add a component with empty ID!"));
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), ""));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already present"));
        // A new object with a uid that is already listed is refused, even at another row: the uid
        // identifies a component, not the object.
        pack.profile->insertComponent(0, makeShared<Component>(pack.profile.get(), "a.a"));
        QCOMPARE(uids(*pack.profile), QStringList{"a.a"});
    }

    void importantComponentCannotBeRemovedOrDisabled()
    {
        PackFixture pack;
        fill(pack, {"net.minecraft"});
        const auto game = pack.profile->getComponent(0);
        game->setImportant(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Patch net.minecraft is non-removable"));
        // The refusal is reported by the return value, and the row must still be there afterwards.
        QVERIFY(!pack.profile->remove(0));
        QCOMPARE(pack.profile->rowCount(), 1);
        // Watches the component itself, so a state that was changed and then set back would be
        // noticed too.
        QSignalSpy changed(game.get(), &Component::dataChanged);
        QVERIFY(!pack.profile->setData(pack.profile->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(game->isEnabled());
        QCOMPARE(changed.size(), 0);
        // The flag is missing as well, so a view does not offer a check box that setData would
        // refuse.
        QVERIFY(!(pack.profile->flags(pack.profile->index(0, 0)) & Qt::ItemIsUserCheckable));
    }

    void runningGameLocksTheCheckBoxes()
    {
        PackFixture pack;
        fill(pack, {"a.a"});
        QVERIFY(pack.profile->flags(pack.profile->index(0, 1)) & Qt::ItemIsUserCheckable);
        QSignalSpy changed(pack.profile.get(), &QAbstractItemModel::dataChanged);
        pack.profile->disableInteraction(true);
        // Locking changes what flags() returns, and the signal is what makes views ask again.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!(pack.profile->flags(pack.profile->index(0, 0)) & Qt::ItemIsUserCheckable));
        // The lock holds in setData itself and not only in the flags, so a caller that ignores the
        // flags cannot switch the component off.
        QVERIFY(!pack.profile->setData(pack.profile->index(0, 0), {}, Qt::CheckStateRole));
        QVERIFY(pack.profile->getComponent(0)->isEnabled());
    }

    void rowsShowNameVersionStateAndProblems()
    {
        PackFixture pack;
        fill(pack, {"a.a"});
        const auto component = pack.profile->getComponent(0);
        // Set directly, so the version column has a text without any metadata being loaded.
        component->m_cachedVersion = "1.2";
        const auto cell = [&pack](int column, int role) {
            return pack.profile->data(pack.profile->index(0, column), role);
        };
        // With no name known, the first column falls back to the uid.
        QCOMPARE(cell(0, Qt::DisplayRole), QVariant("a.a"));
        QCOMPARE(cell(1, Qt::DisplayRole), QVariant("1.2"));
        // Nothing bound yet: the row shows the error icon.
        QCOMPARE(cell(0, Qt::DecorationRole), QVariant("error"));
        QCOMPARE(cell(0, Qt::CheckStateRole), QVariant(int(Qt::Checked)));
        // An empty value is passed and the state goes from checked to unchecked, so the call flips
        // the state without needing a value that names the new one.
        QVERIFY(pack.profile->setData(pack.profile->index(0, 0), {}, Qt::CheckStateRole));
        QCOMPARE(cell(0, Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
        QVERIFY(!cell(1, Qt::CheckStateRole).isValid());
        // Row 1 is past the only row, and the model answers with an invalid value.
        QVERIFY(!pack.profile->data(pack.profile->index(1, 0), Qt::DisplayRole).isValid());
    }

    void customizeWritesThePatchAndRevertDropsIt()
    {
        PackFixture pack;
        Meta::Context& context = pack.builtInMetadata;
        context.metadataIndex()->get("org.example.lib");
        // Metadata made by hand and put into the index, so the component has something to be
        // customized from without a download.
        auto data = std::make_shared<VersionFile>();
        data->uid = "org.example.lib";
        data->name = "Example";
        data->version = "1.0";
        const auto version = context.metadataIndex()->get("org.example.lib", "1.0");
        version->setData(data);

        fill(pack, {});
        auto component = makeShared<Component>(pack.profile.get(), "org.example.lib");
        // These three fields put the component in the state it has after its metadata was
        // resolved: a version, the object that holds its data, and the mark that it is loaded.
        component->m_version = "1.0";
        component->m_metaVersion = version;
        component->m_loaded = true;
        pack.profile->appendComponent(component);

        LogCapture log;
        QVERIFY(pack.profile->customize(0));
        QVERIFY(component->isCustom());
        // Compares pointers: customizing goes on using the very object of the metadata version and
        // does not build another one.
        QCOMPARE(component->getVersionFile(), data);
        const QString patch = pack.path("patches/org.example.lib.json");
        // customize returns before the patch is written, so the file can be looked for only after
        // the pending writes have ended.
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(QFile::exists(patch));
        QCOMPARE(ProfileUtils::parseJsonFile(QFileInfo(patch), false)->name, QString("Example"));
        QCOMPARE(pack.profile->data(pack.profile->index(0, 1), Qt::DisplayRole), QVariant(" (Custom)"));
        // A component that is already custom cannot be customized again.
        QVERIFY(!pack.profile->customize(0));

        QVERIFY(pack.profile->revertToBase(0));
        QVERIFY(!component->isCustom());
        QVERIFY(DurableWrites::waitForAll(10000));
        QVERIFY(!QFile::exists(patch));
        // Neither the patch nor the pack file was written on the calling thread.
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // A revert whose patch file cannot go is no revert: the save that would drop the file fails and says so, the
    // pack file stays as it was, and the component is custom again, as the file left behind makes it at the next
    // load. A later save lands.
    void aRevertWhosePatchCannotGoKeepsTheComponentCustom()
    {
        PackFixture pack;
        Meta::Context& context = pack.builtInMetadata;
        context.metadataIndex()->get("org.example.lib");
        auto data = std::make_shared<VersionFile>();
        data->uid = "org.example.lib";
        data->name = "Example";
        data->version = "1.0";
        context.metadataIndex()->get("org.example.lib", "1.0")->setData(data);
        fill(pack, {});
        auto component = makeShared<Component>(pack.profile.get(), "org.example.lib");
        component->m_version = "1.0";
        component->m_metaVersion = context.metadataIndex()->get("org.example.lib", "1.0");
        component->m_loaded = true;
        pack.profile->appendComponent(component);
        QVERIFY(pack.profile->customize(0));
        // Everything so far has to be on disk first: the patch file must exist to be swapped
        // below, and the pack file must be settled to serve as the state to compare with.
        QVERIFY(pack.landSaves());
        const QByteArray packBefore = QJsonDocument(pack.readPack()).toJson();
        // In the patch file's place, something that cannot be removed as a file.
        const QString patch = pack.path("patches/org.example.lib.json");
        QVERIFY(QFile::remove(patch));
        // Creates a folder with the name of the patch file and puts a file into it. A folder that
        // is not empty cannot be removed as a file, so the removal fails whatever rights the test
        // runs with.
        writeFile(patch + "/kept.txt", "kept");

        LogCapture log;
        QSignalSpy saved(pack.profile.get(), &PackProfile::saved);
        // Returns true although the revert will fail, because the patch file is removed only by
        // the save that follows.
        QVERIFY(pack.profile->revertToBase(0));
        // Waiting runs the event loop, through which the result of the save reaches the profile on
        // this thread.
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.last().first().toBool(), false);
        QVERIFY(component->isCustom());
        // The version data is back too, not only the custom mark.
        QCOMPARE(component->getVersionFile()->name, QString("Example"));
        QCOMPARE(pack.profile->data(pack.profile->index(0, 1), Qt::DisplayRole), QVariant("1.0 (Custom)"));
        QVERIFY2(log.contains("Patch file " + patch + " could not be removed"), qPrintable(log.text()));
        QCOMPARE(QJsonDocument(pack.readPack()).toJson(), packBefore);

        // The failed removal is not tried again: this save succeeds while the folder is still in
        // the way, and the component stays custom.
        pack.profile->scheduleSave();
        pack.profile->saveNow();
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.last().first().toBool(), true);
        QVERIFY(component->isCustom());
        QVERIFY(QFileInfo::exists(patch + "/kept.txt"));
    }

    void jarModsAreCopiedListedAndRemovedWithTheirFiles()
    {
        PackFixture pack;
        fill(pack, {});
        const QString source = pack.path("source/extra.tools.jar");
        writeFile(source, "jar");
        // The same source twice must give two independent jar mods, each with its own id and its
        // own copy.
        pack.profile->installJarMods({source, source});
        QVERIFY(DurableWrites::waitForAll(10000));

        QCOMPARE(pack.profile->rowCount(), 2);
        const auto component = pack.profile->getComponent(0);
        QVERIFY(component->getID().startsWith("custom.jarmod."));
        const QString id = component->getID().mid(QString("custom.jarmod.").size());
        // The length of a UUID written without braces: 32 hexadecimal digits and 4 hyphens.
        QCOMPARE(id.size(), 36);
        QVERIFY(pack.profile->getComponent(1)->getID() != component->getID());
        // Only the last suffix is cut from the file name: extra.tools.jar gives extra.tools and
        // not extra.
        QCOMPARE(pack.profile->data(pack.profile->index(0, 0), Qt::DisplayRole), QVariant("extra.tools (jar mod)"));
        const auto jarMod = component->getVersionFile()->jarMods.value(0);
        QVERIFY(jarMod);
        // The id after the component's prefix is also the artifact name of the library and the
        // base name of the copied jar, which ties the three together.
        QCOMPARE(jarMod->name().serialize(), "custom.jarmods:" + id + ":1");
        QCOMPARE(jarMod->displayName(pack.context), "extra.tools");
        QCOMPARE(filesIn(pack.path("jarmods")).size(), 2);
        QVERIFY(filesIn(pack.path("jarmods")).contains(id + ".jar"));

        // The patch on disk reads back into the same jar mod.
        const QString patch = pack.path("patches/custom.jarmod." + id + ".json");
        QFile file(patch);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto reread =
            OneSixVersionFormat::versionFileFromJson(QJsonDocument::fromJson(file.readAll()), patch, false);
        QCOMPARE(reread->name, "extra.tools (jar mod)");
        QCOMPARE(reread->jarMods.value(0)->name().serialize(), jarMod->name().serialize());
        file.close();

        QVERIFY(pack.profile->remove(0));
        QVERIFY(pack.landSaves());
        QVERIFY(!QFile::exists(patch));
        QVERIFY(!filesIn(pack.path("jarmods")).contains(id + ".jar"));
        // The second jar mod came from the same source, but its copy has its own name and outlives
        // the removal of the first.
        QCOMPARE(filesIn(pack.path("jarmods")).size(), 1);
    }

    // Installing returns at once even when a source is slow to open (here a pipe no one writes to until well
    // after) and lists the jar mod at once; the copy is made on the pool before the pack file that lists it
    // lands, and a change saved meanwhile lands with it.
    void jarModsAreCopiedOnThePoolBeforeThePackFileLands()
    {
        PackFixture pack;
        fill(pack, {});
        const QString source = pack.path("source/slow.jar");
        QVERIFY(QDir().mkpath(pack.path("source")));
        // Opening a pipe for reading waits until there is a writer, so the copy hangs at its first
        // step for as long as the feeder sleeps.
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        std::thread feeder = feedPipeLater(source, {});
        QSignalSpy saved(pack.profile.get(), &PackProfile::saved);
        QElapsedTimer installing;
        installing.start();
        pack.profile->installJarMods({source});
        // Taken right after the call, before the other steps can add to the time.
        const qint64 installedAfter = installing.elapsed();
        QCOMPARE(pack.profile->rowCount(), 1);
        const QString id = pack.profile->getComponent(0)->getID().mid(QString("custom.jarmod.").size());
        // A change made while the copy is still waiting. It must neither overtake the jar mod in
        // the pack file nor get lost.
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "org.example.late"));
        pack.profile->saveNow();
        feeder.join();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 10000);
        QCOMPARE(saved.last().first().toBool(), true);
        // The feeder writes nothing for 1500 ms, so an install that waited for the source would be
        // well over this limit.
        QVERIFY2(installedAfter < 500, qPrintable(QString("installing took %1 ms").arg(installedAfter)));
        QVERIFY(QFileInfo(pack.path("jarmods/" + id + ".jar")).isFile());
        QVERIFY(QFileInfo(pack.path("patches/custom.jarmod." + id + ".json")).isFile());
        const QJsonArray components = pack.readPack().value("components").toArray();
        QCOMPARE(components.size(), 2);
        // The jar mod comes first, as in the list, although its files took longer to be ready than
        // the second component.
        QCOMPARE(components[0].toObject().value("uid"), QJsonValue("custom.jarmod." + id));
        QCOMPARE(components[1].toObject().value("uid"), QJsonValue("org.example.late"));
    }

    // A custom component's patch file is written on the pool right before the pack file that lists it, never
    // here; one removed before its write ran leaves no patch behind.
    void patchFilesAreWrittenAndRemovedWithThePackFile()
    {
        PackFixture pack;
        fill(pack, {});
        // Holds back the sync of the pack file, which keeps the first save unfinished while the
        // list is changed again.
        HeldDurableSync hold(pack.path("ovx-pack.json"));
        QVERIFY(pack.profile->installEmpty("org.example.kept", "Kept"));
        pack.profile->saveNow();
        // Once the pack file has reached its sync, the patch it refers to must already exist. That
        // order is what the next check proves.
        QVERIFY(hold.waitForStart());
        QVERIFY(QFile::exists(pack.path("patches/org.example.kept.json")));
        QVERIFY(pack.profile->installEmpty("org.example.gone", "Gone"));
        // The first save is still held, so the patch of the second component has not been written.
        // Its removal below therefore comes before its write.
        QVERIFY(!QFile::exists(pack.path("patches/org.example.gone.json")));
        QVERIFY(pack.profile->remove("org.example.gone"));
        pack.profile->saveNow();
        // Only now can the first save end and the second one run, with the component already gone
        // from the list.
        hold.release();
        QVERIFY(pack.landSaves());
        QCOMPARE(filesIn(pack.path("patches")), QStringList{"org.example.kept.json"});
        const QJsonArray components = pack.readPack().value("components").toArray();
        QCOMPARE(components.size(), 1);
        QCOMPARE(components[0].toObject().value("uid"), QJsonValue("org.example.kept"));
    }

    void emptyComponentsAreCheckedBeforeAnythingIsWritten()
    {
        PackFixture pack;
        fill(pack, {"a.listed"});
        QVERIFY(pack.profile->installEmpty("org.example.mine", "Mine"));
        const auto mine = pack.profile->getComponent("org.example.mine");
        QVERIFY(mine && mine->isCustom());
        QCOMPARE(mine->getName(), "Mine");
        // An empty component starts with version 1.
        QCOMPARE(mine->getVersion(), "1");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be added"));
        QVERIFY(!pack.profile->installEmpty("a.listed", "Again"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be added"));
        // The uid becomes part of the patch file's name, so one that contains path parts would
        // lead out of the patches folder. It is refused before any file is made.
        QVERIFY(!pack.profile->installEmpty("../../x", "Away"));
        QVERIFY(pack.landSaves());
        // Checked after the saves have landed, so a write left over from a refused call would show
        // up here.
        QCOMPARE(filesIn(pack.path("patches")), QStringList{"org.example.mine.json"});
        QVERIFY(!QFile::exists(QDir(pack.dir.path()).absoluteFilePath("../../x.json")));
    }

    void componentFilesAreImported()
    {
        PackFixture pack;
        fill(pack, {});
        writeFile(pack.path("in/org.example.a.json"), R"({"formatVersion": 1, "uid": "org.example.a", "name": "A"})");
        // Cannot be parsed, so no uid can be read from it. It is still taken in, under the base
        // name of its file, and shows its error in the list.
        writeFile(pack.path("in/broken.json"), "{");
        // A patch file that no component lists. Importing a file with the same uid must not
        // overwrite it, so that import is refused.
        writeFile(pack.path("patches/org.example.b.json"), "kept");
        writeFile(pack.path("in/b.json"), R"({"formatVersion": 1, "uid": "org.example.b", "name": "B"})");

        // Stays empty until the callback runs, which tells not yet answered apart from answered
        // with false. The callback holds a reference to it, so the test waits for the answer
        // before it goes on.
        std::optional<bool> allTaken;
        LogCapture log;
        pack.profile->installComponents(
            {pack.path("in/org.example.a.json"), pack.path("in/broken.json"), pack.path("in/b.json")},
            [&allTaken](bool taken) { allTaken = taken; });
        // Read and checked on the pool.
        QVERIFY(!allTaken);
        QCOMPARE(uids(*pack.profile), QStringList());
        QTRY_VERIFY(allTaken);
        // One refused file makes the whole answer false, while the other two are listed all the
        // same.
        QCOMPARE(*allTaken, false);
        QCOMPARE(uids(*pack.profile), (QStringList{"org.example.a", "broken"}));
        // Exactly one message, for the uid whose patch file already exists. The broken file is not
        // counted as a failed copy.
        QCOMPARE(log.lines().filter("could not be copied to target").size(), 1);
        // Listed before the copies: the list's next save makes them, on the pool, and only then names them.
        QVERIFY(pack.landSaves());
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        QCOMPARE(pack.readPack().value("components").toArray().size(), 2);
        QFile copied(pack.path("patches/org.example.a.json"));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // The same bytes as the source: the file is copied and not written anew from the parsed
        // data.
        QCOMPARE(copied.readAll(), QByteArray(R"({"formatVersion": 1, "uid": "org.example.a", "name": "A"})"));
        QCOMPARE(pack.profile->getComponent("broken")->getProblemSeverity(), ProblemSeverity::Error);
        QVERIFY(QFile::exists(pack.path("patches/broken.json")));
        QFile kept(pack.path("patches/org.example.b.json"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
    }

    // The copies are made on the pool, so each component is listed once its file and patch are on disk.
    void customJarIsReplacedInPlace()
    {
        PackFixture pack;
        fill(pack, {});
        writeFile(pack.path("in/first.jar"), "first");
        writeFile(pack.path("in/second.jar"), "second");
        QVERIFY(pack.profile->installCustomJar_internal(pack.path("in/first.jar")));
        // Asked for without waiting for the first. Both have the same uid and the same target
        // file, so the later request has to win.
        QVERIFY(pack.profile->installCustomJar_internal(pack.path("in/second.jar")));
        QTRY_COMPARE(uids(*pack.profile), QStringList{"customjar"});
        // The list may show the first jar for a moment, so the test waits for the name and not
        // just for the row.
        QTRY_COMPARE(pack.profile->getComponent(0)->getName(), "second (custom jar)");
        QVERIFY(pack.landSaves());
        // The jar has a fixed name, so replacing overwrites it and leaves no second file to clean
        // up.
        QFile jar(pack.path("libraries/customjar-1.jar"));
        QVERIFY(jar.open(QIODevice::ReadOnly));
        QCOMPARE(jar.readAll(), QByteArray("second"));
        QVERIFY(QFile::exists(pack.path("patches/customjar.json")));
        QCOMPARE(pack.readPack().value("components").toArray().size(), 1);
    }

    void agentsAreInstalledAsLocalLibraries()
    {
        PackFixture pack;
        fill(pack, {});
        writeFile(pack.path("in/probe.jar"), "agent");
        writeFile(pack.path("in/second.jar"), "agent");
        // Two agents in one call, copied on the pool and each listed as a component of its own.
        QVERIFY(pack.profile->installAgents_internal({pack.path("in/probe.jar"), pack.path("in/second.jar")}));
        QTRY_COMPARE(pack.profile->rowCount(), 2);
        // In the order given, whichever copy ended first.
        QCOMPARE(pack.profile->getComponent(1)->getName(), "second (agent)");
        const auto component = pack.profile->getComponent(0);
        QVERIFY(component->getID().startsWith("custom.agent."));
        QCOMPARE(component->getName(), "probe (agent)");
        const auto agents = component->getVersionFile()->agents;
        QCOMPARE(agents.size(), 1);
        // A local library is looked for in the instance's own files, which is why the copy goes to
        // its libraries folder.
        QVERIFY(agents[0].library->isLocal());
        // The prefix custom.agent. has 13 characters, and the rest of the uid is the base name of
        // the jar.
        QVERIFY(filesIn(pack.path("libraries")).contains(component->getID().mid(13) + ".jar"));
        QVERIFY(QFile::exists(pack.path("patches/" + component->getID() + ".json")));
    }

    void localJarsAreCopiedOnThePool_data()
    {
        // Agents and custom jars are installed through different methods but must keep the same
        // promises, so one test runs for both.
        QTest::addColumn<bool>("agent");
        QTest::newRow("agent") << true;
        QTest::newRow("custom jar") << false;
    }

    // Installing returns at once even when the source is slow to open (a pipe no one writes to until well
    // after); the component is listed only once its copy is on disk.
    void localJarsAreCopiedOnThePool()
    {
        QFETCH(bool, agent);
        PackFixture pack;
        fill(pack, {});
        const QString source = pack.path("source/slow.jar");
        QVERIFY(QDir().mkpath(pack.path("source")));
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        std::thread feeder = feedPipeLater(source, "jar");
        QElapsedTimer installing;
        installing.start();
        QVERIFY(agent ? pack.profile->installAgents_internal({source})
                      : pack.profile->installCustomJar_internal(source));
        const qint64 installedAfter = installing.elapsed();
        // Unlike a jar mod, which is listed at once, an agent or a custom jar has no row while its
        // copy is pending.
        QCOMPARE(pack.profile->rowCount(), 0);
        feeder.join();
        QTRY_COMPARE_WITH_TIMEOUT(pack.profile->rowCount(), 1, 10000);
        QVERIFY2(installedAfter < 500, qPrintable(QString("installing took %1 ms").arg(installedAfter)));
        const QString uid = pack.profile->getComponent(0)->getID();
        // An agent's jar is named after the id in its uid, while the custom jar has its fixed
        // name.
        const QString jar = pack.path("libraries/" + (agent ? uid.mid(13) : QString("customjar-1")) + ".jar");
        QFile copied(jar);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // The whole content written to the pipe must be in the copy, so the component was not
        // listed on a partial file.
        QCOMPARE(copied.readAll(), QByteArray("jar"));
        QVERIFY(QFile::exists(pack.path("patches/" + uid + ".json")));
        QVERIFY(pack.landSaves());
        QCOMPARE(pack.readPack().value("components").toArray().at(0).toObject().value("uid"), QJsonValue(uid));
    }

    // A component listed ahead of its files is taken off the list when they cannot be written, so the save
    // that follows lists only what is on disk; the other changes of the failed save land with it.
    void componentsWhoseFilesFailAreTakenOffTheList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("jar mod whose source is gone") << "jar mod";
        QTest::newRow("component whose patch folder is a file") << "empty";
    }
    void componentsWhoseFilesFailAreTakenOffTheList()
    {
        QFETCH(QString, kind);
        PackFixture pack;
        fill(pack, {"a.listed"});
        // Saves the first component beforehand, so that the save that fails below has only the new
        // components to add.
        QVERIFY(pack.landSaves());
        if (kind == "jar mod") {
            // The source does not exist. That shows only when the copy is made, so the component
            // is listed for now.
            pack.profile->installJarMods({pack.path("in/gone.jar")});
        } else {
            // A plain file takes the place of the patches folder, so no patch can be written into
            // it.
            writeFile(pack.path("patches"), "a file where the folder goes");
            QVERIFY(pack.profile->installEmpty("org.example.mine", "Mine"));
        }
        // Read before the next component is added, while the failing one is still the last row.
        const QString failed = pack.profile->getComponent(pack.profile->rowCount() - 1)->getID();
        // An unrelated change in the same save. It has to survive when the failing component is
        // dropped.
        pack.profile->appendComponent(makeShared<Component>(pack.profile.get(), "org.example.late"));
        QSignalSpy saved(pack.profile.get(), &PackProfile::saved);
        pack.profile->saveNow();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 10000);
        // Looks at the first result because later saves may add their own to the list.
        QCOMPARE(saved.first().first().toBool(), false);
        QCOMPARE(uids(*pack.profile), QStringList({"a.listed", "org.example.late"}));

        // With the failing component gone, nothing stands in the way of this save, and the pack
        // file gets the unrelated change.
        pack.profile->saveNow();
        QVERIFY(pack.landSaves());
        QStringList written;
        for (const QJsonValue& component : pack.readPack().value("components").toArray())
            written.append(component.toObject().value("uid").toString());
        QCOMPARE(written, QStringList({"a.listed", "org.example.late"}));
        QVERIFY(!QFile::exists(pack.path("patches/" + failed + ".json")));
        // A copy that failed must leave no part of itself behind. The folder may also not exist at
        // all, which gives an empty list as well.
        QVERIFY(filesIn(pack.path("jarmods")).isEmpty());
    }

    // Each kind of copy is put on disk with its name in its folder before the pack file names it; one that cannot
    // be put on disk is not named.
    void copiesAndTheirNamesAreOnDiskBeforeThePackNamesThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("syncFails");
        QTest::newRow("jar mod") << "jar mod"
                                 << "jarmods" << false;
        QTest::newRow("jar mod, sync fails") << "jar mod"
                                             << "jarmods" << true;
        QTest::newRow("custom jar") << "custom jar"
                                    << "libraries" << false;
        QTest::newRow("custom jar, sync fails") << "custom jar"
                                                << "libraries" << true;
        QTest::newRow("component file") << "component file"
                                        << "patches" << false;
        QTest::newRow("component file, sync fails") << "component file"
                                                    << "patches" << true;
    }
    void copiesAndTheirNamesAreOnDiskBeforeThePackNamesThem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(bool, syncFails);
        PackFixture pack;
        fill(pack, {});
        QVERIFY(pack.landSaves());
        writeFile(pack.path("in/mine.jar"), "jar");
        writeFile(pack.path("in/org.example.a.json"), R"({"formatVersion": 1, "uid": "org.example.a", "name": "A"})");
        // What one sync was asked to put on disk, and the content of the pack file at that moment.
        // The latter proves the order: the new component must not be in it yet.
        struct Synced
        {
            QStringList folders;
            QStringList files;
            QByteArray packAtSync;
        };
        // Syncs run on the pool.
        struct Record
        {
            QMutex mutex;
            QList<Synced> synced;
        };
        // Shared with the function given to the profile, so the record lives as long as either of
        // them still needs it.
        const auto record = std::make_shared<Record>();
        pack.profile->setCopiesSync([record, packFile = pack.path("ovx-pack.json"), syncFails](
                                        const QStringList& folders, const QStringList& files) {
            const MainThreadCheck::AllowedHere reading;
            QFile file(packFile);
            const QByteArray packAtSync = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const QMutexLocker locked(&record->mutex);
            record->synced.append({folders, files, packAtSync});
            // The answer is taken as the result of the sync, which plays a disk failure without
            // needing a real one.
            return !syncFails;
        });
        if (kind == "jar mod") {
            pack.profile->installJarMods({pack.path("in/mine.jar")});
        } else if (kind == "custom jar") {
            QVERIFY(pack.profile->installCustomJar_internal(pack.path("in/mine.jar")));
        } else {
            // This kind is first read and checked on the pool. The test waits for the answer,
            // since before it there is nothing listed that a save could write.
            std::optional<bool> allTaken;
            pack.profile->installComponents({pack.path("in/org.example.a.json")},
                                            [&allTaken](bool taken) { allTaken = taken; });
            QTRY_VERIFY(allTaken);
        }
        // Two rounds are needed. The first ends the copies and lets their results reach the list
        // through the event loop, which can call for another save, and the second lands that one.
        QVERIFY(DurableWrites::waitForAll(10000));
        QCoreApplication::processEvents();
        QVERIFY(pack.landSaves());
        QCoreApplication::processEvents();
        QVERIFY(pack.landSaves());
        const QMutexLocker locked(&record->mutex);
        // One install makes one sync, also when that sync fails: it is not tried again.
        QCOMPARE(record->synced.size(), 1);
        const Synced& sync = record->synced.first();
        // The folder has to be synced besides the file, because the name of a new file is kept in
        // its folder and could be lost without it.
        QVERIFY2(sync.folders.contains(pack.path(folder)), qPrintable(sync.folders.join(", ")));
        // What the copy made is not named by the pack file yet.
        QVERIFY2(!sync.packAtSync.contains("custom") && !sync.packAtSync.contains("org.example.a"),
                 sync.packAtSync.constData());
        const QByteArray named = QJsonDocument(pack.readPack()).toJson();
        // Jar mods and custom jars both have custom in their uid, and the imported file has
        // org.example.a. One of them must be in the final pack file exactly when the sync
        // succeeded.
        QCOMPARE(named.contains("custom") || named.contains("org.example.a"), !syncFails);
    }

    void aFailedCopyListsNothingAndKeepsTheEarlierJar()
    {
        PackFixture pack;
        fill(pack, {});
        writeFile(pack.path("in/first.jar"), "first");
        QVERIFY(pack.profile->installCustomJar_internal(pack.path("in/first.jar")));
        QTRY_COMPARE(pack.profile->rowCount(), 1);
        // The earlier jar and its component are on disk before anything fails, so the checks below
        // compare with a settled state.
        QVERIFY(pack.landSaves());

        // One pair of messages for the custom jar and one for the agent: the copy that failed,
        // then the step that was skipped because of it. Each line stands for a single message, so
        // the pair is given twice.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be copied to"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("what it depends on could not be done"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("could not be copied to"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("what it depends on could not be done"));
        QVERIFY(pack.profile->installCustomJar_internal(pack.path("in/missing.jar")));
        QVERIFY(pack.profile->installAgents_internal({pack.path("in/missing.jar")}));
        QVERIFY(DurableWrites::waitForAll(10000));
        // Lets results that are still queued for this thread arrive, so a component listed by
        // mistake would be in the list by now.
        QCoreApplication::processEvents();
        QCOMPARE(uids(*pack.profile), QStringList{"customjar"});
        QCOMPARE(pack.profile->getComponent(0)->getName(), "first (custom jar)");
        // No file is left from either failed copy, and the earlier jar keeps its name.
        QCOMPARE(filesIn(pack.path("libraries")), QStringList{"customjar-1.jar"});
        QCOMPARE(filesIn(pack.path("patches")), QStringList{"customjar.json"});
        QFile jar(pack.path("libraries/customjar-1.jar"));
        QVERIFY(jar.open(QIODevice::ReadOnly));
        // The failed replacement had the same target file, so the old content shows that the
        // target is not touched before the new copy is complete.
        QCOMPARE(jar.readAll(), QByteArray("first"));
    }
};

QUILL_TEST(PackEditTest)
#include "PackEditTest.moc"
