/*
 * Drives a ResourceFolderModel against real files in a temporary folder and checks its rows, its
 * signals and the state of the disk against one another. init() replaces the temporary directory
 * before each run, so a test puts its source files beside an empty mods folder and reads the
 * results back from that folder. Loads, copies, renames and removals finish later than the call
 * that asks for them, so the tests attach signal spies, ask, and then wait with a time limit. The
 * helpers at the top wrap that pattern for one load and for one copy. A test that writes metadata
 * records gives the model the same platform registry the records were written with.
 */
#include <unistd.h>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <atomic>

#include "FakePlatform.h"
#include "FixtureModIndex.h"
#include "GameInstanceFixture.h"
#include "ImmutableFolder.h"
#include "LogCapture.h"
#include "MainThreadCalls.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "TogglesLanded.h"
#include "WatchOwnerGoing.h"
#include "base/BuildConfig.h"
#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "modplatform/PlatformRegistry.h"
#include "platform/WorkPool.h"
#include "resources/ResourceFolderModel.h"
#include "resources/ResourceQuestions.h"
#include "tasks/BoundedEnd.h"
#include "tasks/Retirement.h"
#include "util/MainThreadCheck.h"

namespace {
// Counts the resources its loads build.
class CountingModel final : public ResourceFolderModel
{
public:
    using ResourceFolderModel::ResourceFolderModel;
    // Shared rather than a plain member, because the load tasks count from pool threads and may
    // hold the factory function longer than the model lives. Atomic for the same reason.
    std::shared_ptr<std::atomic<int>> built = std::make_shared<std::atomic<int>>(0);

protected:
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override
    {
        // Captures a copy of the shared pointer, not this. The count rises once for each resource
        // built, not once for each load, so a folder with one file that is listed twice ends at 2.
        return [built = built](const QFileInfo& file) {
            ++*built;
            return new Resource(file);
        };
    }
};

// Answers confirm() with a fixed yes or no and keeps a list of the prompts, so a test can check
// the wording as well as how many times the model asked.
class Answers final : public ResourceQuestions
{
public:
    explicit Answers(bool yes) : m_yes(yes) {}
    bool confirm(const QString& title, const QString& text) override
    {
        asked << title + "|" + text;
        return m_yes;
    }
    Choice choose(const QString&, const QString&, const QString&, const QString&) override
    {
        // qFail() marks the running test as failed but does not leave this function, so a harmless
        // value is still returned to the model.
        QTest::qFail("a plain folder asks no three-way question", __FILE__, __LINE__);
        return Choice::Cancel;
    }
    QStringList asked;

private:
    bool m_yes;
};

// Builds a minimal record whose ids follow from the slug: "x" gives the project id "P-x", which
// the homepage test expects to find at the end of the page address. The file name is given without
// ".disabled" even when the file on disk carries it. The provider is left at its default, which
// the model shows as "Modrinth".
Packwiz::V1::Mod record(const QString& slug, const QString& fileName)
{
    Packwiz::V1::Mod mod;
    mod.slug = slug;
    mod.name = slug;
    mod.filename = fileName;
    mod.projectId = QString("P-") + slug;
    mod.fileId = QString("V");
    return mod;
}

// Asks for one load and runs the event loop until it ends. False means that update() did not start
// a load, as happens while another is running, or that ten seconds passed. True says that the load
// ended, not that it found anything.
bool load(ResourceFolderModel& model)
{
    QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
    if (!model.update())
        return false;
    return finished.wait(10000);
}

// Installs and waits for the answer: "refused" (at once or by the folder's queue), "copied" or "failed".
QString install(ResourceFolderModel& model, const QString& path)
{
    QSignalSpy finished(&model, &ResourceFolderModel::installFinished);
    // A false return means the path alone was enough to refuse it, as for a file that already lies
    // in this folder. There is no queued answer to wait for then.
    if (!model.installResource(path))
        return "refused";
    if (!finished.wait(10000))
        return "timed out";
    // The signal carries the path, whether the copy landed, and the reason if it did not. An
    // answer for some other path would mean that installs got mixed up, so it is reported as a
    // result of its own.
    if (finished.first().at(0).toString() != path)
        return "another path";
    if (finished.first().at(1).toBool())
        return "copied";
    // A copy that went wrong says so; a refusal says why the file was not taken.
    return finished.first().at(2).toString().contains("could not be copied") ? "failed" : "refused";
}

// Gives the ids in row order, unsorted. A test that should not depend on that order sorts the list
// before it compares.
QStringList ids(const ResourceFolderModel& model)
{
    QStringList result;
    for (const Resource* resource : model.allResources())
        result << resource->internalId();
    return result;
}
}  // namespace

// A slot with a matching _data slot runs once for each row added there, with init() before each
// run. The directory is a member while the models belong to the test functions, so a model is gone
// before the next init() removes the directory it worked in.
class ResourceFolderModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // emplace() destroys the previous QTemporaryDir first, which deletes its whole tree, so no
        // file carries over from one run to the next.
        QVERIFY(m_dir.emplace().isValid());
        m_folder = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_folder.path());
    }

    // An add the folder refuses says why through installFinished, and leaves the folder as it was; only a refusal
    // by the path alone is told at once as well.
    void aRefusedAddSaysWhy_data()
    {
        // Paths are relative to the temporary directory unless they are absolute. A reason may
        // hold %1 where the name is known only when the test runs.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("gone") << "in/missing.jar"
                              << "missing.jar could not be added: it is gone or cannot be read.";
        QTest::newRow("a link to nothing") << "in/dangling.jar"
                                           << "dangling.jar could not be added: it is gone or cannot be read.";
        QTest::newRow("unreadable") << "in/locked.jar"
                                    << "locked.jar could not be added: it is gone or cannot be read.";
        QTest::newRow("no file nor folder") << "/dev/null"
                                            << "null could not be added: it is not a file this folder takes.";
        // The one row that is refused by its path alone: the source already is a file of this
        // folder. The other rows need a look at the disk, so their refusals come from the queue.
        QTest::newRow("itself") << "mods/a.jar"
                                << "a.jar is already in this folder.";
        // Resolves to the temporary directory itself, the parent of mods. Its generated name
        // replaces %1 in the expected text.
        QTest::newRow("a folder holding this one") << "."
                                                   << "The folder %1 could not be added: it holds this folder.";
        // The link lies beside mods and leads to their common parent, so following it would copy
        // the folder into itself. The message gives the link's own name, not that of its target.
        QTest::newRow("a link to a folder holding this one")
            << "up"
            << "The folder up could not be added: it holds this folder.";
        QTest::newRow("a folder that would merge")
            << "in/pack"
            << "The folder pack could not be added: a folder of that name is already here.";
    }
    void aRefusedAddSaysWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Every row gets the same files, whichever path it tries, so the check at the end can
        // expect the same two entries each time.
        writeFile(m_folder.filePath("a.jar"), "x");
        writeFile(m_dir->filePath("in/pack/pack.mcmeta"), "{}");
        writeFile(m_dir->filePath("in/locked.jar"), "x");
        // This empty folder is what makes adding in/pack a merge; without it that add would be an
        // ordinary copy.
        QVERIFY(QDir().mkpath(m_folder.filePath("pack")));
        QVERIFY(QFile::link(m_dir->filePath("in/nothing.jar"), m_dir->filePath("in/dangling.jar")));
        QVERIFY(QFile::link(m_dir->path(), m_dir->filePath("up")));
        // Takes away every permission bit. The temporary directory can still be removed
        // afterwards, because deleting a file needs rights on its folder and not on the file.
        QVERIFY(QFile::setPermissions(m_dir->filePath("in/locked.jar"), QFileDevice::Permissions()));
        // Permission bits do not stop root from reading, so the file would be copied and there
        // would be no refusal to check.
        if (path == "in/locked.jar" && geteuid() == 0)
            QSKIP("Every file is readable to root.");
        // cleanPath() turns "<dir>/." into "<dir>". Without it fileName() would give "." below
        // instead of the directory's name.
        const QString full = QDir::isAbsolutePath(path) ? path : QDir::cleanPath(m_dir->filePath(path));
        // Filled in only where the marker exists, since QString::arg() logs a warning for a string
        // without one.
        if (reason.contains("%1"))
            reason = reason.arg(QFileInfo(full).fileName());
        const bool byPath = path == "mods/a.jar";
        ResourceFolderModel model(m_folder, nullptr, true, false);
        QString refusal;
        // True means the add was queued, not that it will succeed. The reason is not known yet at
        // that point, so the refusal text stays empty; the refusal by path returns false and fills
        // it in at once.
        QCOMPARE(model.installResource(full, &refusal), !byPath);
        QCOMPARE(refusal, byPath ? reason : QString());
        // Attached after the first call and still in time for its answer, because a queued refusal
        // arrives once the event loop runs. That gives two answers for a queued refusal, one for
        // each call, and one for the refusal by path, from installOrTell().
        QSignalSpy finished(&model, &ResourceFolderModel::installFinished);
        QCOMPARE(model.installOrTell(full), !byPath);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), byPath ? 1 : 2, 10000);
        for (const QList<QVariant>& answer : std::as_const(finished)) {
            QCOMPARE(answer.at(0).toString(), full);
            QCOMPARE(answer.at(1).toBool(), false);
            QCOMPARE(answer.at(2).toString(), reason);
        }
        QDir folder(m_folder.path());
        // Hidden entries are listed too, so that a dot-named leftover of a refused copy would make
        // the comparison fail.
        folder.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(folder.entryList(), (QStringList{"a.jar", "pack"}));
    }

    // Many files added at once are looked at on the folder's queue only, and each is copied or refused as it
    // would be alone.
    void manyAddsLookAtNoFileOnTheGuiThread()
    {
        const QString in = m_dir->filePath("in");
        QStringList paths;
        // Each file holds its own number, so reading mod49.jar back as "49" shows that contents
        // were not swapped between copies.
        for (int i = 0; i < 50; ++i) {
            paths << QString("%1/mod%2.jar").arg(in).arg(i);
            writeFile(paths.last(), QByteArray::number(i));
        }
        paths << in + "/missing.jar";
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QSignalSpy finished(&model, &ResourceFolderModel::installFinished);
        {
            // The scope ends the recording before the checks below read the folder from this
            // thread themselves.
            const MainThreadCalls calls;
            for (const QString& path : std::as_const(paths))
                QVERIFY(model.installOrTell(path));
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), paths.size(), 20000);
            // Keeps the recorded paths that contain the source directory. Looks at the resource
            // folder itself do not count here.
            const QStringList looked = calls.looked().filter(in) + calls.accessed().filter(in);
            QVERIFY2(looked.isEmpty(), qPrintable(looked.join('\n')));
        }
        for (const QList<QVariant>& answer : std::as_const(finished)) {
            const bool missing = answer.at(0).toString().endsWith("missing.jar");
            QCOMPARE(answer.at(1).toBool(), !missing);
            QCOMPARE(answer.at(2).toString(),
                     missing ? QString("missing.jar could not be added: it is gone or cannot be read.") : QString());
        }
        // 51 paths were asked for and 50 files arrived; the missing source left no empty file
        // behind.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files).size(), 50);
        QCOMPARE(readFile(m_folder.filePath("mod49.jar")), QByteArray("49"));
    }

    // A data pack dialog's model goes with the dialog, retired; an instance's models go with it.
    void aModelThatGoesDropsItsWatchesAtOnceAndClosesThemLater_data()
    {
        QTest::addColumn<bool>("retired");
        QTest::newRow("deleted") << false;
        QTest::newRow("retired") << true;
    }
    void aModelThatGoesDropsItsWatchesAtOnceAndClosesThemLater()
    {
        QFETCH(bool, retired);
        QVERIFY(QDir().mkpath(m_folder.filePath(".index")));
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        const WatchOwnerGoing going;
        auto model = std::make_unique<ResourceFolderModel>(m_folder, nullptr, true, false);
        QVERIFY(load(*model));
        // The load that watching starts adds the watches on the pool, before it lists.
        QSignalSpy loaded(model.get(), &ResourceFolderModel::updateFinished);
        model->startWatching();
        QVERIFY(loaded.wait(10000));
        // Makes sure there was a watch to lose. Without this the final check could pass for a
        // model that had never watched anything.
        QVERIFY(going.watching());
        if (retired) {
            // The hand-over waits for the pool, so the wait for the retirement cannot see it end.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            // The model's ownership goes to Retirement in the next step, so this pointer, which
            // becomes null when the object is destroyed, is how the test sees it go. The pool is
            // still blocked while it waits, so the model has to be destroyed without the pool's
            // help.
            QPointer<ResourceFolderModel> gone = model.get();
            Retirement::retire(model.release());
            QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 5000);
        } else {
            model.reset();
        }
        // Runs after the blocker's scope has ended in the retired case, so the pool is free again
        // by now.
        going.checkWentWithoutClosing();
    }

    void reloadsSignalRowsOneByOne()
    {
        for (const char* name : {"a.jar", "b.jar", "c.jar", "d.jar", "e.jar"})
            writeFile(m_folder.filePath(name), "x");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        // Checks the row counts and the order of the model's signals at each change, and reports a
        // violation as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(load(model));
        QCOMPARE(model.rowCount(), 5);
        // Holding the pointer matters for the comparison at the end: while the old object is
        // alive, a newly built one cannot turn up at the same address and pass for it.
        const Resource::Ptr kept = model.find("a.jar");

        QFile::remove(m_folder.filePath("b.jar"));
        QFile::remove(m_folder.filePath("c.jar"));
        QFile::remove(m_folder.filePath("e.jar"));
        // Drops the insertions of the first load, so that the later count covers the second and
        // third loads alone.
        inserted.clear();
        QVERIFY(load(model));
        QCOMPARE(removed.size(), 3);
        QList<int> rows;
        for (const QList<QVariant>& signal : removed) {
            // First and last row are equal, so each signal removes a single row.
            QCOMPARE(signal.at(1).toInt(), signal.at(2).toInt());
            rows << signal.at(1).toInt();
        }
        // The rows go from the bottom up: e.jar at 4, c.jar at 2, b.jar at 1. Taking the highest
        // first keeps the lower numbers valid. Going from the top, c.jar would already have moved
        // from 2 to 1 when its turn came.
        QCOMPARE(rows, (QList<int>{4, 2, 1}));
        QCOMPARE(ids(model), (QStringList{"a.jar", "d.jar"}));

        writeFile(m_folder.filePath("f.jar"), "x");
        writeFile(m_folder.filePath("g.jar"), "x");
        QVERIFY(load(model));
        // New files that land side by side are signalled as one range. a.jar and d.jar hold rows 0
        // and 1, so f.jar and g.jar become rows 2 to 3.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        QCOMPARE(inserted.first().at(2).toInt(), 3);

        changed.clear();
        const Resource::Ptr touchedBefore = model.find("d.jar");
        QFile file(m_folder.filePath("d.jar"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Moves the time a full minute ahead, so the change shows even on a file system with
        // coarse timestamps. The contents stay the same; the new time alone must make the load
        // replace the resource.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(load(model));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        // The changed file gets a new object while the untouched a.jar keeps its old one. Code
        // that holds a resource across a reload therefore keeps a current object just as long as
        // the file does not change.
        QVERIFY(model.find("d.jar") != touchedBefore);
        QCOMPARE(model.find("a.jar"), kept);
        QCOMPARE(resets.size(), 0);
        QVERIFY(!model.find("nothing"));
    }

    // An update asked for while a load runs is remembered and not started beside it. Further
    // requests fold into the same one, so three calls give two loads.
    void aSecondUpdateRunsOnceMore()
    {
        writeFile(m_folder.filePath("a.jar"), "x");
        CountingModel model(m_folder, nullptr, false, false);
        model.setPlatforms(&m_platforms);
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        QVERIFY(model.update());
        QVERIFY(!model.update());
        QVERIFY(!model.update());
        QVERIFY(finished.wait(10000));
        // Both loads end in a single updateFinished, sent after the second one. Code that waits
        // for the signal therefore sees the result of the latest request.
        QCOMPARE(finished.size(), 1);
        // One file and two loads make two resources built. A third would mean that the two refused
        // calls were each given a load of their own.
        QCOMPARE(model.built->load(), 2);
        // Leaves time for a surplus load to finish and signal, which the count below would then
        // show.
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(model.rowCount(), 1);
    }

    void metadataPairsWithFiles()
    {
        const QDir index(m_folder.filePath(".index"));
        writeFile(m_folder.filePath("kept.jar"), "x");
        // The file is disabled on disk while its record names off.jar. The pairing has to look
        // past the suffix.
        writeFile(m_folder.filePath("off.jar.disabled"), "x");
        QVERIFY(writeFixtureModIndex(index, record("kept", "kept.jar"), m_platforms));
        QVERIFY(writeFixtureModIndex(index, record("off", "off.jar"), m_platforms));
        QVERIFY(writeFixtureModIndex(index, record("foo", "foo.jar"), m_platforms));
        // A copy of the orphan's record whose ending differs in case alone. It must be neither
        // read as metadata nor cleaned up with foo.pw.toml.
        writeFile(index.filePath("upper.PW.TOML"), readFile(index.filePath("foo.pw.toml")));

        ResourceFolderModel model(m_folder, nullptr, true, false);

        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QCOMPARE(ids(model), (QStringList{"kept.jar", "off.jar.disabled"}));
        QCOMPARE(model.find("kept.jar")->status(), ResourceStatus::INSTALLED);
        QCOMPARE(model.find("off.jar.disabled")->status(), ResourceStatus::INSTALLED);
        // After loading, the slug is the name of the record's file, "off.pw.toml", and no longer
        // the plain "off" it was written with.
        QCOMPARE(model.find("off.jar.disabled")->metadata()->slug, QString("off.pw.toml"));
        // The orphan's metadata went with the first load; a name in another case is no metadata file.
        QVERIFY(!index.exists("foo.pw.toml"));
        QVERIFY(index.exists("upper.PW.TOML"));

        // The same situation as foo.jar, a record without a file, but met by the second load. That
        // load keeps the record and shows it as a row that is not installed, whereas the first
        // load deletes it.
        QVERIFY(writeFixtureModIndex(index, record("later", "later.jar"), m_platforms));
        QVERIFY(load(model));
        QCOMPARE(model.find("later.jar")->status(), ResourceStatus::NOT_INSTALLED);
        QVERIFY(index.exists("later.pw.toml"));
    }

    // The load takes the pool's only thread, so the records are all read on that thread, behind no other work.
    void manyRecordsLoadOnAPoolOfOneThread()
    {
        const QDir index(m_folder.filePath(".index"));
        for (int i = 0; i < 30; ++i) {
            const QString slug = QString("mod%1").arg(i);
            writeFile(m_folder.filePath(slug + ".jar"), "x");
            QVERIFY(writeFixtureModIndex(index, record(slug, slug + ".jar"), m_platforms));
        }
        QThreadPool* pool = Platform::workPool();
        // Waits until the pool is idle, so that no task from earlier takes up the one thread the
        // load is about to be given.
        QVERIFY(pool->waitForDone(10000));
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        // The result is kept and checked after the thread count is restored. A failing QVERIFY
        // returns at once and would leave the shared pool at one thread for the tests that follow.
        const bool loaded = load(model);
        pool->setMaxThreadCount(threads);
        QVERIFY(loaded);
        QCOMPARE(model.allResources().size(), qsizetype(30));
        for (const Resource* resource : model.allResources()) {
            QCOMPARE(resource->status(), ResourceStatus::INSTALLED);
            // No file here is disabled, so the id of a row and the file name in its record must be
            // equal. A record attached to the wrong row would show up.
            QCOMPARE(resource->metadata()->filename, resource->internalId());
        }
    }

    // A file and its disabled twin would compete for one name as soon as either was toggled. The
    // enabled one keeps its name, and the load renames the other to foo.jar.duplicate.
    void aDisabledTwinIsRenamed()
    {
        writeFile(m_folder.filePath("foo.jar"), "new");
        writeFile(m_folder.filePath("foo.jar.disabled"), "old");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QCOMPARE(ids(model), (QStringList{"foo.jar", "foo.jar.duplicate"}));
        // The contents tell the two apart: "old" was in the disabled file, so it is that one which
        // was moved.
        QCOMPARE(readFile(m_folder.filePath("foo.jar.duplicate")), QByteArray("old"));
    }

    void metadataNeverReachesOutsideTheFolder()
    {
        const QDir index(m_folder.filePath(".index"));
        writeFile(m_dir->filePath("victim.txt"), "precious");
        writeFile(m_folder.filePath("a.jar"), "x");
        // Joined to the folder, this file name gives mods/../victim.txt, which is the file written
        // above. A removal that trusted the record would delete it.
        writeFile(index.filePath("evil.pw.toml"),
                  "name = \"evil\"\nfilename = \"../victim.txt\"\n[download]\n[update.modrinth]\nmod-id = \"E\"\n"
                  "version = \"V\"\n");
        LogCapture log;
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QVERIFY(log.contains("whose file name is not a plain name"));
        // Takes whatever rows the load produced, so the deletion below would also reach a row made
        // from the bad record, if there were one.
        QList<QModelIndex> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, 0);
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        QVERIFY(model.deleteResources(rows));
        // Waits for the load that follows the removal. By then the files are gone, and the row
        // count can be read as well.
        QVERIFY(finished.wait(10000));
        QCOMPARE(readFile(m_dir->filePath("victim.txt")), QByteArray("precious"));
        QCOMPARE(model.rowCount(), 0);
    }

    void aFileBeingSavedIsNoOrphan()
    {
        SavePathRegistry registry;
        // Makes the registry the installed one until the end of the test. It is declared after the
        // registry and before the model, so on the way out the model goes first and the registry
        // last.
        Installed<SavePathRegistry>::Scope installed(&registry);
        const QDir index(m_folder.filePath(".index"));
        QVERIFY(writeFixtureModIndex(index, record("coming", "coming.jar"), m_platforms));
        // A QSaveFile writes to the target's name followed by a dot and a random ending, so what
        // is registered is the prefix with its dot. The file "coming.jar.tmp123" below starts with
        // that prefix and counts as a save on its way.
        registry.addQSavePath(m_folder.absoluteFilePath("coming.jar") + ".");
        writeFile(m_folder.absoluteFilePath("coming.jar") + ".tmp123", "partial");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        // This is a first load, which would delete a record that has no file. The registered path
        // is what keeps the record here.
        QVERIFY(index.exists("coming.pw.toml"));
        // The row comes from the record and bears the final name. The half-written file gets no
        // row of its own.
        QCOMPARE(ids(model), QStringList{"coming.jar"});
    }

    void installing()
    {
        // The contents differ from file to file, so each check can tell which file ended up where.
        writeFile(m_folder.filePath("a.jar"), "old");
        writeFile(m_folder.filePath("b.jar.disabled"), "disabled");
        writeFile(m_dir->filePath("in/a.jar"), "new");
        writeFile(m_dir->filePath("in/b.jar"), "b");
        writeFile(m_dir->filePath("in/pack/x"), "x");
        QDir().mkpath(m_folder.filePath("pack"));
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QCOMPARE(install(model, m_dir->filePath("in/a.jar")), QString("copied"));
        QCOMPARE(readFile(m_folder.filePath("a.jar")), QByteArray("new"));
        // A disabled file of the same name does not block the copy and is not overwritten by it,
        // unlike the enabled a.jar above, which is replaced.
        QCOMPARE(install(model, m_dir->filePath("in/b.jar")), QString("copied"));
        QCOMPARE(readFile(m_folder.filePath("b.jar")), QByteArray("b"));
        // The disabled copy stays; the load that follows the copy may give it a name of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUpdating(), 10000);
        QVERIFY(readFile(m_folder.filePath("b.jar.disabled")) == "disabled" ||
                readFile(m_folder.filePath("b.jar.duplicate")) == "disabled");
        // The copies are listed by the load that follows them.
        QTRY_VERIFY_WITH_TIMEOUT(ids(model).contains("b.jar") && ids(model).contains("a.jar"), 10000);

        // Starts here so that the messages checked below come from the refusals and not from the
        // successful copies before them.
        LogCapture log;
        QCOMPARE(install(model, m_dir->filePath("in/pack")), QString("refused"));
        QCOMPARE(install(model, m_dir->filePath("in/missing.jar")), QString("refused"));
        QVERIFY(log.contains("Caught attempt to install non-existing file or file-like object:"));
        // Source and target are the same file. Copying it over itself could destroy it, so the
        // contents are read again afterwards.
        QCOMPARE(install(model, m_folder.filePath("a.jar")), QString("refused"));
        QVERIFY(log.contains("Overwriting the mod ("));
        QCOMPARE(readFile(m_folder.filePath("a.jar")), QByteArray("new"));

        writeFile(m_dir->filePath("in/folder/sub/file"), "deep");
        // A folder is copied with everything nested in it, provided that its name is free. in/pack
        // was refused above because a pack folder was already here.
        QCOMPARE(install(model, m_dir->filePath("in/folder")), QString("copied"));
        QCOMPARE(readFile(m_folder.filePath("folder/sub/file")), QByteArray("deep"));
        QDir folder(m_folder.path());
        folder.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Neither the successful copies nor the refusals leave an entry with ".part" in its name,
        // hidden ones included.
        QCOMPARE(folder.entryList().filter(".part").size(), 0);
    }

    // A dropped folder may hold links to any of the player's files: only what lies in it is copied.
    void aFolderIsCopiedWithoutWhatItsLinksLeadOutTo()
    {
        writeFile(m_dir->filePath("secret.txt"), "secret");
        writeFile(m_dir->filePath("in/pack/pack.mcmeta"), "{}");
        // A relative link is resolved from the folder it lies in: in/pack/../../secret.txt is the
        // secret file, outside the copied folder. mods/pack lies at the same depth, so a link
        // copied as it stands would resolve as well and be found by the check below.
        QVERIFY(QFile::link("../../secret.txt", m_dir->filePath("in/pack/leak.txt")));
        // This link stays inside the copied folder, so its content has to be readable in the copy.
        QVERIFY(QFile::link("pack.mcmeta", m_dir->filePath("in/pack/same.mcmeta")));
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        LogCapture log;
        QCOMPARE(install(model, m_dir->filePath("in/pack")), QString("copied"));
        QVERIFY(!QFileInfo::exists(m_folder.filePath("pack/leak.txt")));
        QCOMPARE(readFile(m_folder.filePath("pack/same.mcmeta")), QByteArray("{}"));
    }

    // A folder that holds the resource folder is never copied into it.
    void aFolderHoldingTheFolderIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("its parent") << "";
        QTest::newRow("a link to its parent") << "link";
    }
    void aFolderHoldingTheFolderIsRefused()
    {
        QFETCH(QString, source);
        writeFile(m_folder.filePath("a.jar"), "a");
        QTemporaryDir elsewhere;
        QString path = m_dir->path();
        if (source == "link") {
            // The link lies in another temporary directory, so its path has no beginning in common
            // with that of the resource folder. Comparing the two as text would miss that one
            // holds the other; the link has to be resolved.
            path = elsewhere.filePath("link");
            QVERIFY(QFile::link(m_dir->path(), path));
        }
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        LogCapture log;
        QCOMPARE(install(model, path), QString("refused"));
        QDir folder(m_folder.path());
        folder.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The copy did not even start: there is no new folder, and no hidden leftover either.
        QCOMPARE(folder.entryList(), QStringList{"a.jar"});
    }

    // Mods added just before the end: no event loop runs any more, yet every copy queued behind the first one
    // lands within the end's bounded wait.
    void modsAddedJustBeforeTheEndAllLand()
    {
        // Declared before the model, so the sources are still there for as long as the model
        // lives.
        QTemporaryDir downloads;
        const QStringList jars{"a.jar", "b.jar", "c.jar"};
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        for (const QString& jar : jars) {
            writeFile(downloads.filePath(jar), jar.toUtf8());
            // Nothing waits between the adds, so the later copies queue up behind the first.
            QVERIFY(model.installResource(downloads.filePath(jar)));
        }
        // Blocks this thread without waiting for a signal. If a finished copy needed the main
        // thread to start the next one, b.jar and c.jar would never arrive.
        QVERIFY(BoundedEnd::waitForWork(Platform::workPool(), 10000, 1000));
        for (const QString& jar : jars)
            QCOMPARE(readFile(m_folder.filePath(jar)), jar.toUtf8());
    }

    // A record written later, into an index folder made after the watch began, reaches the row of its file.
    void recordsWrittenWhileWatchingReachTheirRows_data()
    {
        QTest::addColumn<bool>("indexBefore");
        QTest::newRow("index folder made later") << false;
        QTest::newRow("index folder there before") << true;
    }
    void recordsWrittenWhileWatchingReachTheirRows()
    {
        QFETCH(bool, indexBefore);
        writeFile(m_folder.filePath("a.jar"), "a");
        const QDir index(m_folder.filePath(".index"));
        if (indexBefore)
            QVERIFY(QDir().mkpath(index.path()));
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        LogCapture log;
        // Starting the watch also starts a load, so there is no separate update() here.
        QVERIFY(model.startWatching());
        QVERIFY(finished.wait(10000));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.at(0).status(), ResourceStatus::NO_METADATA);

        // Does nothing and still returns true when the folder is already there, so both data rows
        // can share this line.
        QVERIFY(QDir().mkpath(index.path()));
        // The folder watch sees the new index folder before the record lands in it.
        QTest::qWait(200);
        // The record is called a-mod while the file is a.jar. They are paired by the file name
        // inside the record, not by the record's own name.
        QVERIFY(writeFixtureModIndex(index, record("a-mod", "a.jar"), m_platforms));
        // update() is not called after the write. The row can gain its provider only through the
        // watch noticing the record.
        QTRY_COMPARE_WITH_TIMEOUT(model.at(0).provider(), QString("Modrinth"), 5000);
        QCOMPARE(model.at(0).status(), ResourceStatus::INSTALLED);

        // And a record removed apart from its file leaves the row without it.
        Packwiz::V1::deleteModIndex(index, "a-mod");
        QTRY_COMPARE_WITH_TIMEOUT(model.at(0).status(), ResourceStatus::NO_METADATA, 5000);
        QVERIFY(!model.at(0).metadata());
        // The row stays, because its file is still there; losing the record takes away the
        // metadata alone.
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.stopWatching());
    }

    // A folder removed while watched loads as gone, is not made again by a later load (its instance may be going),
    // and once made again by the player loads its files and is watched anew.
    void aFolderRemovedAndMadeAgainStillLoads()
    {
        writeFile(m_folder.filePath("a.jar"), "a");
        ResourceFolderModel model(m_folder, nullptr, false, true);
        QVERIFY(model.startWatching());
        QTRY_COMPARE_WITH_TIMEOUT(ids(model), QStringList{"a.jar"}, 10000);
        QVERIFY(model.folderFound());
        QSignalSpy foundChanged(&model, &ResourceFolderModel::folderFoundChanged);
        QVERIFY(QDir(m_folder.path()).removeRecursively());
        // The result is ignored on purpose of the sequence: the watch may have noticed the removal
        // and started a load already, in which case update() returns false and its request runs
        // afterwards.
        model.update();
        // However many loads the removal sets off, the change from found to gone is signalled
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(foundChanged.size(), 1, 10000);
        QCOMPARE(foundChanged.at(0).at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUpdating(), 10000);
        QCOMPARE(model.rowCount(), 0);
        // Checked after the loads have ended, since a load that made the folder again would do so
        // by then.
        QVERIFY(!QFileInfo::exists(m_folder.path()));

        // writeFile() makes the missing parent folders, so this line brings back the folder as
        // well as a file in it.
        writeFile(m_folder.filePath("b.jar"), "b");
        model.update();
        QTRY_COMPARE_WITH_TIMEOUT(ids(model), QStringList{"b.jar"}, 10000);
        QVERIFY(model.folderFound());
        // The second signal is the change back to found; the loads in between added none.
        QCOMPARE(foundChanged.size(), 2);
        // No update() follows this write. The row appears only if the new folder, a different one
        // to the kernel despite its equal path, is being watched again.
        writeFile(m_folder.filePath("c.jar"), "c");
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, 10000);
        QVERIFY(model.stopWatching());
    }

    // The loads add the watches on the pool, so the main thread never waits for the kernel to add one; a folder
    // reached through a link is watched all the same, and a stop drops every watch.
    void watchesAreAddedOffTheMainThread_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("the folder itself") << false;
        QTest::newRow("a link to the folder") << true;
    }
    void watchesAreAddedOffTheMainThread()
    {
        QFETCH(bool, throughALink);
        writeFile(m_folder.filePath("a.jar"), "a");
        const QString linked = m_dir->filePath("linked-mods");
        if (throughALink)
            QVERIFY(QFile::link(m_folder.path(), linked));
        // The model is given the link's path, while the files below are written through the real
        // one. The watch has to report them all the same.
        ResourceFolderModel model(throughALink ? QDir(linked) : m_folder, nullptr, false, false);
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        // Created before watching starts, so that it covers the calls of startWatching() itself as
        // well as those of the load.
        const MainThreadCalls calls;
        QVERIFY(model.startWatching());
        QVERIFY(finished.wait(10000));
        QCOMPARE(model.rowCount(), 1);
        writeFile(m_folder.filePath("b.jar"), "b");
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, 5000);
        QCOMPARE(calls.watchesAdded(), QStringList());
        QCOMPARE(calls.watchesRemoved(), 0);
        // Read just before the stop, while the model still watches. This model watches one folder,
        // so the count must drop by exactly one.
        const int watches = inotifyWatches();
        QVERIFY(model.stopWatching());
        QCOMPARE(inotifyWatches(), watches - 1);
    }

    void aFailedCopyLeavesTheOldFile()
    {
        writeFile(m_folder.filePath("a.jar"), "old");
        QDir().mkpath(m_dir->filePath("in"));
        // Reading this file fails at once: nothing of the process is mapped at offset 0.
        QVERIFY(QFile::link("/proc/self/mem", m_dir->filePath("in/a.jar")));
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        LogCapture log;
        // "failed" and not "refused": the source passes the check before the copy, and the error
        // comes while it is being read.
        QCOMPARE(install(model, m_dir->filePath("in/a.jar")), QString("failed"));
        QVERIFY(log.contains("has failed."));
        // The old file survives a copy that breaks off, so it cannot have been truncated or
        // removed before the new contents were complete.
        QCOMPARE(readFile(m_folder.filePath("a.jar")), QByteArray("old"));
        QDir folder(m_folder.path());
        folder.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(folder.entryList(), QStringList{"a.jar"});
    }

    void droppedUrlsInstallLocalFiles()
    {
        QList<QUrl> urls;
        for (const char* name : {"a.jar", "b.zip", "c.jar"}) {
            writeFile(m_dir->filePath(QString("in/") + name), "x");
            urls << QUrl::fromLocalFile(m_dir->filePath(QString("in/") + name));
        }
        // A web address among the dropped files. It is passed over without an answer, so four
        // addresses give three installs.
        urls << QUrl("https://example.invalid/d.jar");
        QMimeData data;
        data.setUrls(urls);
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        // An ignored drop counts as handled but copies nothing. A link drop is turned down, since
        // the model takes files by copying them.
        QVERIFY(model.dropMimeData(&data, Qt::IgnoreAction, -1, -1, {}));
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files).size(), 0);
        QVERIFY(!model.dropMimeData(&data, Qt::LinkAction, -1, -1, {}));
        QSignalSpy installed(&model, &ResourceFolderModel::installFinished);
        QVERIFY(model.dropMimeData(&data, Qt::CopyAction, -1, -1, {}));
        QTRY_COMPARE_WITH_TIMEOUT(installed.size(), 3, 10000);
        // b.zip is taken as well: a plain resource folder does not sort files out by their ending.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), (QStringList{"a.jar", "b.zip", "c.jar"}));
        QCOMPARE(model.mimeTypes(), QStringList{"text/uri-list"});
        // Asked for the invalid index, which stands for the area outside the rows, so files can be
        // dropped on an empty list too.
        QVERIFY(model.flags({}) & Qt::ItemIsDropEnabled);
    }

    void linkedRowsShowTheirMark_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("warning");
        QTest::newRow("own file") << "" << false << "";
        QTest::newRow("symbolic link") << "symbolic" << true << "symbolically linked";
        QTest::newRow("hard link") << "hard" << true << "hard linked";
    }
    // The mark is read with the file on the pool, and survives a toggle that renames the row.
    void linkedRowsShowTheirMark()
    {
        QFETCH(QString, link);
        QFETCH(bool, marked);
        QFETCH(QString, warning);
        GameFixture fixture;
        auto instance = fixture.open("inst");
        const QString original = m_dir->filePath("elsewhere/a.jar");
        writeFile(original, "x");
        const QString row = m_folder.filePath("a.jar");
        {
            // Lets the setup touch files on this thread. The allowance ends with the block, before
            // the model is made, so it does not cover the model's own work.
            const MainThreadCheck::AllowedHere allowed;
            if (link == "symbolic")
                QVERIFY(QFile::link(original, row));
            else if (link == "hard")
                QCOMPARE(::link(QFile::encodeName(original).constData(), QFile::encodeName(row).constData()), 0);
            else
                QVERIFY(QFile::copy(original, row));
        }
        ResourceFolderModel model(m_folder, instance.get(), true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        // The first pass looks at the row as loaded, the second at the same row after its file
        // became a.jar.disabled. The rename moves the link, not its target, so the mark must be
        // the same in both.
        for (int pass = 0; pass < 2; ++pass) {
            const QModelIndex name = model.index(0, 1);
            QCOMPARE(model.data(name, Qt::DecorationRole).isValid(), marked);
            const QString tip = model.data(name, Qt::ToolTipRole).toString();
            QCOMPARE(tip.contains("Warning:"), marked);
            QVERIFY(tip.contains(warning));
            if (link == "symbolic")
                QVERIFY2(tip.contains(QFileInfo(original).canonicalFilePath()), qPrintable(tip));
            if (pass == 0) {
                QVERIFY(model.setResourceEnabled({model.index(0, 0)}, EnableAction::DISABLE));
                QVERIFY(togglesLanded(model));
                QCOMPARE(model.at(0).fileinfo().fileName(), QString("a.jar.disabled"));
            }
        }
    }

    // Toggling while the instance runs needs a confirmed answer. The test goes through three cases
    // in turn: nobody to ask, a no, and a yes.
    void enablingAsksWhileTheGameRuns()
    {
        GameFixture fixture;
        auto instance = fixture.open("inst");
        writeFile(m_folder.filePath("a.jar"), "x");
        ResourceFolderModel model(m_folder, instance.get(), true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        instance->setRunning(true);
        const QModelIndex first = model.index(0, 0);
        // No questions object is set yet. With no way to ask, the model refuses rather than going
        // ahead.
        QVERIFY(!model.setResourceEnabled({first}, EnableAction::DISABLE));
        Answers no(false);
        model.setQuestions(&no);
        // Refused by the answer this time. The list checked next also shows that the question was
        // put once, and that the call above added none.
        QVERIFY(!model.setData(first, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(no.asked,
                 QStringList{"Confirm toggle|If you enable/disable this resource while the game is running it "
                             "may crash your game.\nAre you sure you want to do this?"});
        QVERIFY(QFileInfo::exists(m_folder.filePath("a.jar")));

        Answers yes(true);
        model.setQuestions(&yes);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The value passed is Checked although the row is already enabled, and the file still ends
        // up disabled. setData() switches the state and does not take it from the value.
        QVERIFY(model.setData(first, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(togglesLanded(model));
        QVERIFY(QFileInfo::exists(m_folder.filePath("a.jar.disabled")));
        // One change when the row begins to show the state asked for, and one when the rename
        // lands and the row gets its new file name.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(model.data(first, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.find("a.jar.disabled").get(), &model.at(0));
        instance->setRunning(false);
        // Both indexes belong to row 0, as a selection of a whole row gives them. The resource
        // must be handled once. The game no longer runs, so no question comes up.
        QVERIFY(model.setResourceEnabled({first, model.index(0, 1)}, EnableAction::ENABLE));
        QVERIFY(togglesLanded(model));
        QVERIFY(QFileInfo::exists(m_folder.filePath("a.jar")));
    }

    // The renames run on the folder's queue: meanwhile each row shows the state asked for, and when they land
    // the rows follow the disk and one signal names what kept its state.
    void togglesLandFromTheFoldersQueue_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("toggled");
        QTest::addColumn<int>("action");
        // A file another program adds ("+") or removes ("-") after the load.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QStringList>("kept");
        // The actions travel through the data table as plain numbers and are cast back where they
        // are used.
        const int disable = int(EnableAction::DISABLE);
        const int enable = int(EnableAction::ENABLE);
        const int toggle = int(EnableAction::TOGGLE);
        QTest::newRow("disable one") << QStringList{"a.jar"} << QStringList{"a.jar"} << disable << QString() << false
                                     << QStringList{"a.jar.disabled:off"} << QStringList{"a.jar.disabled"}
                                     << QStringList{};
        QTest::newRow("enable one") << QStringList{"a.jar.disabled"} << QStringList{"a.jar.disabled"} << enable
                                    << QString() << false << QStringList{"a.jar:on"} << QStringList{"a.jar"}
                                    << QStringList{};
        QTest::newRow("toggle several") << QStringList{"a.jar", "b.jar.disabled", "c.zip"}
                                        << QStringList{"a.jar", "b.jar.disabled", "c.zip"} << toggle << QString()
                                        << false << QStringList{"a.jar.disabled:off", "b.jar:on", "c.zip.disabled:off"}
                                        << QStringList{"a.jar.disabled", "b.jar", "c.zip.disabled"} << QStringList{};
        QStringList many;
        QStringList manyRows;
        QStringList manyOnDisk;
        for (int i = 0; i < 600; ++i) {
            // Padding to three digits makes the order by name equal to the order by number, m000
            // to m599, so the lists can be compared with sorted ones.
            many << QString("m%1.jar").arg(i, 3, 10, QChar('0'));
            manyOnDisk << many.last() + ".disabled";
            manyRows << manyOnDisk.last() + ":off";
        }
        QTest::newRow("disable 600") << many << many << disable << QString() << false << manyRows << manyOnDisk
                                     << QStringList{};
        // The name a.jar.disabled is taken when the rename runs, so the file goes to
        // a.jar.duplicate.disabled instead. The other program's file is on disk but has no row,
        // since no load has seen it.
        QTest::newRow("disable beside a disabled copy")
            << QStringList{"a.jar"} << QStringList{"a.jar"} << disable << "+a.jar.disabled" << false
            << QStringList{"a.jar.duplicate.disabled:off"} << QStringList{"a.jar.disabled", "a.jar.duplicate.disabled"}
            << QStringList{};
        // Enabling has no such way out: a.jar is taken, the file keeps its name, and the row
        // returns to off and is named in the reason.
        QTest::newRow("enable over an enabled copy")
            << QStringList{"a.jar.disabled"} << QStringList{"a.jar.disabled"} << enable << "+a.jar" << false
            << QStringList{"a.jar.disabled:off"} << QStringList{"a.jar", "a.jar.disabled"}
            << QStringList{"a.jar.disabled"};
        // One failure does not stop the rest: b.jar is still disabled. The row of the missing file
        // goes back to on and stays until the next load.
        QTest::newRow("a file gone meanwhile")
            << QStringList{"a.jar", "b.jar"} << QStringList{"a.jar", "b.jar"} << disable << "-a.jar" << false
            << QStringList{"a.jar:on", "b.jar.disabled:off"} << QStringList{"b.jar.disabled"} << QStringList{"a.jar"};
        QTest::newRow("a read-only folder")
            << QStringList{"a.jar", "b.jar.disabled"} << QStringList{"a.jar", "b.jar.disabled"} << toggle << QString()
            << true << QStringList{"a.jar:on", "b.jar.disabled:off"} << QStringList{"a.jar", "b.jar.disabled"}
            << QStringList{"a.jar", "b.jar.disabled"};
    }
    void togglesLandFromTheFoldersQueue()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, toggled);
        QFETCH(int, action);
        QFETCH(QString, meanwhile);
        QFETCH(bool, locked);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, kept);
        for (const QString& file : std::as_const(files))
            writeFile(m_folder.filePath(file), file.toUtf8());
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QAbstractItemModelTester tester(&model);
        QVERIFY(load(model));
        // Happens after the load, and this model does not watch, so the rename is the first to
        // meet the changed folder.
        if (meanwhile.startsWith('+'))
            writeFile(m_folder.filePath(meanwhile.mid(1)), "other");
        else if (meanwhile.startsWith('-'))
            QVERIFY(QFile::remove(m_folder.filePath(meanwhile.mid(1))));
        // An optional, so the folder can be unlocked before the checks. If a check fails earlier,
        // its destructor does it, and the temporary directory can still be removed.
        std::optional<ImmutableFolder> immutable;
        if (locked && !immutable.emplace(m_folder.path()).isImmutable())
            QSKIP("This file system or these rights cannot make a folder immutable.");
        QModelIndexList asked;
        QList<bool> wanted;
        for (const QString& file : std::as_const(toggled)) {
            const Resource::Ptr resource = model.find(file);
            QVERIFY(resource);
            asked << model.indexesOf({resource});
            // The state expected at once. TOGGLE turns it round: a.jar, enabled, becomes false,
            // and b.jar.disabled becomes true. DISABLE gives false throughout.
            wanted << (action == int(EnableAction::ENABLE) ||
                       (action == int(EnableAction::TOGGLE) && !resource->enabled()));
        }
        QSignalSpy finished(&model, &ResourceFolderModel::toggleFinished);
        LogCapture log;
        QVERIFY(model.setResourceEnabled(asked, EnableAction(action)));
        QVERIFY(model.hasPendingToggles());
        // No event loop has run since the request, so nothing has landed yet. The rows must
        // already show the state asked for, even those whose rename is about to fail.
        for (qsizetype i = 0; i < asked.size(); ++i)
            QCOMPARE(model.data(asked.at(i), Qt::CheckStateRole).toInt(),
                     int(wanted.at(i) ? Qt::Checked : Qt::Unchecked));
        QVERIFY(togglesLanded(model));
        immutable.reset();
        QVERIFY(!log.contains(MainThreadCheck::warning));

        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            shown << QString("%1:%2").arg(model.at(row).internalId(),
                                          model.data(index, Qt::CheckStateRole).toInt() == Qt::Checked ? "on" : "off");
            // A lookup by the id a row has now must lead to that very row. After a rename this
            // fails if the model still files the resource under its old name.
            QCOMPARE(model.find(model.at(row).internalId()).get(), &model.at(row));
        }
        shown.sort();
        QCOMPARE(shown, rows);
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), onDisk);
        // One signal for the whole request, also for 600 files. It reports success only if nothing
        // kept its state, and otherwise names each file that did.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), kept.isEmpty());
        const QString reason = finished.first().at(1).toString();
        QCOMPARE(reason.isEmpty(), kept.isEmpty());
        for (const QString& name : std::as_const(kept))
            QVERIFY2(reason.contains(name), qPrintable(reason));
    }

    // Clicks on a row whose rename is still on its way go from the state it shows: the last one is what lands,
    // however many there were and whether or not a rename landed between them.
    void clicksOnAPendingRowAreNeitherLostNorDoubled_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QString>("after");
        QTest::newRow("two at once") << 2 << 0 << "a.jar";
        QTest::newRow("three at once") << 3 << 0 << "a.jar.disabled";
        QTest::newRow("four, with pauses") << 4 << 15 << "a.jar";
        QTest::newRow("five, with pauses") << 5 << 15 << "a.jar.disabled";
    }
    void clicksOnAPendingRowAreNeitherLostNorDoubled()
    {
        QFETCH(int, clicks);
        QFETCH(int, pauseMs);
        QFETCH(QString, after);
        writeFile(m_folder.filePath("a.jar"), "a");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QSignalSpy finished(&model, &ResourceFolderModel::toggleFinished);
        for (int click = 1; click <= clicks; ++click) {
            // Passes the same value at each click, since setData() goes by the state the row
            // shows. Odd clicks must show off and even ones on, whether or not the previous rename
            // has landed.
            QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
            QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(),
                     int(click % 2 ? Qt::Unchecked : Qt::Checked));
            if (pauseMs)
                QTest::qWait(pauseMs);
        }
        QVERIFY(togglesLanded(model));
        // The parity decides: four clicks end at a.jar, five at a.jar.disabled.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), QStringList{after});
        QCOMPARE(ids(model), QStringList{after});
        QCOMPARE(model.at(0).enabled(), !after.endsWith(".disabled"));
        // The number of signals is left open, because clicks in quick succession may share a
        // landing. Those that do arrive must report success.
        QVERIFY(!finished.isEmpty());
        for (const QList<QVariant>& landed : std::as_const(finished))
            QVERIFY(landed.at(0).toBool());
    }

    // A load asked while the renames are on their way waits for them, and one that listed meanwhile is
    // dropped: the rows end showing the disk, each file once, under its new name, in the state asked for last.
    void togglesWhileTheFolderReloads_data()
    {
        QTest::addColumn<bool>("watching");
        QTest::addColumn<int>("clicks");
        QTest::newRow("an asked load, one click") << false << 1;
        QTest::newRow("an asked load, two clicks") << false << 2;
        QTest::newRow("watching, one click") << true << 1;
        QTest::newRow("watching, two clicks") << true << 2;
        QTest::newRow("watching, three clicks") << true << 3;
    }
    void togglesWhileTheFolderReloads()
    {
        QFETCH(bool, watching);
        QFETCH(int, clicks);
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            // Two digits, so that the expected names come out in the order entryList() sorts them.
            names << QString("m%1.jar").arg(i, 2, 10, QChar('0'));
            writeFile(m_folder.filePath(names.last()), "x");
        }
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QAbstractItemModelTester tester(&model);
        QVERIFY(load(model));
        // Either way a load is under way when the toggles are asked for, and it may list the
        // folder with the old names, the new ones or a mix of both.
        if (watching)
            QVERIFY(model.startWatching());
        else
            QVERIFY(model.update());
        QModelIndexList all;
        for (int row = 0; row < model.rowCount(); ++row)
            all << model.index(row, 0);
        // The rows are renamed in place: a load never replaces them with the renamed files.
        QSignalSpy removedRows(&model, &QAbstractItemModel::rowsRemoved);
        // Attached after the first load, whose insertions would otherwise be counted.
        QSignalSpy insertedRows(&model, &QAbstractItemModel::rowsInserted);
        // At once, before anything lands: the later clicks change what the renames on their way are to bring.
        for (int click = 0; click < clicks; ++click)
            QVERIFY(model.setResourceEnabled(all, EnableAction::TOGGLE));
        QVERIFY(togglesLanded(model));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUpdating(), 10000);
        // A watcher's last change may still be on its way.
        QTest::qWait(100);
        // Waits once more, because a change noticed during the pause may have started another
        // load.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUpdating(), 10000);
        // An odd number of toggles leaves the files disabled, an even one brings the old names
        // back: two clicks on m00.jar end at m00.jar.
        const QString suffix = clicks % 2 ? ".disabled" : "";
        QStringList expected;
        for (const QString& name : std::as_const(names))
            expected << name + suffix;
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), expected);
        QStringList shown = ids(model);
        shown.sort();
        QCOMPARE(shown, expected);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole).toInt(),
                     int(clicks % 2 ? Qt::Unchecked : Qt::Checked));
        // A load that matched rows by their old names would remove m00.jar and insert
        // m00.jar.disabled. The contents would look right, but selections and held indexes would
        // be lost.
        QCOMPARE(removedRows.size(), 0);
        QCOMPARE(insertedRows.size(), 0);
        if (watching)
            QVERIFY(model.stopWatching());
    }

    // A removal asked while the rename of the same file is on its way finds the file under its new name.
    void aRemovalAfterAToggleFindsTheRenamedFile_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("delete the row") << false;
        QTest::newRow("uninstall by name") << true;
    }
    void aRemovalAfterAToggleFindsTheRenamedFile()
    {
        QFETCH(bool, byName);
        writeFile(m_folder.filePath("a.jar"), "a");
        writeFile(m_folder.filePath("b.jar"), "b");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QSignalSpy removed(&model, &ResourceFolderModel::removalFinished);
        // value(0) gives an invalid index if the file was not found, where at(0) on an empty list
        // would stop the program.
        const QModelIndex a = model.indexesOf({model.find("a.jar")}).value(0);
        QVERIFY(model.setResourceEnabled({a}, EnableAction::DISABLE));
        if (byName)
            QVERIFY(model.uninstallResource("a.jar"));
        else
            QVERIFY(model.deleteResources({a}));
        QVERIFY(removed.wait(10000));
        QVERIFY(removed.first().at(0).toBool());
        // The removal runs after the rename on the same queue, so its answer implies that the
        // toggle has landed too.
        QVERIFY(!model.hasPendingToggles());
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"b.jar"});
        QTRY_COMPARE_WITH_TIMEOUT(ids(model), QStringList{"b.jar"}, 10000);
    }

    void uninstallingByOriginalName()
    {
        writeFile(m_folder.filePath("a.jar.disabled"), "x");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        // Nothing here goes by that name, enabled or disabled, so the call returns false and
        // queues nothing.
        QVERIFY(!model.uninstallResource("b.jar"));
        QSignalSpy removed(&model, &ResourceFolderModel::removalFinished);
        // Uninstalling takes the name without the suffix and finds the disabled file.
        QVERIFY(model.uninstallResource("a.jar"));
        QVERIFY(removed.wait(10000));
        QVERIFY(removed.first().at(0).toBool());
        QVERIFY(!QFileInfo::exists(m_folder.filePath("a.jar.disabled")));
    }

    // Changes land in the order asked for, each one whole: a removal asked while a copy of the same name is
    // on its way never overtakes it, and a copy asked after a removal is what stays.
    void changesLandInTheOrderAsked_data()
    {
        QTest::addColumn<bool>("removeLast");
        QTest::newRow("copy, then remove") << true;
        QTest::newRow("remove, then copy") << false;
    }
    void changesLandInTheOrderAsked()
    {
        QFETCH(bool, removeLast);
        writeFile(m_folder.filePath("a.jar"), "old");
        // Big enough that the copy is still going when the next change is asked for.
        const QByteArray bytes(32 << 20, 'n');
        writeFile(m_dir->filePath("in/a.jar"), bytes);
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QSignalSpy installed(&model, &ResourceFolderModel::installFinished);
        QSignalSpy removed(&model, &ResourceFolderModel::removalFinished);
        LogCapture log;
        if (removeLast) {
            QVERIFY(model.installResource(m_dir->filePath("in/a.jar")));
            QVERIFY(model.uninstallResource("a.jar"));
        } else {
            QVERIFY(model.uninstallResource("a.jar"));
            QVERIFY(model.installResource(m_dir->filePath("in/a.jar")));
        }
        // Waits for both answers in either case, since the folder is only settled once the second
        // change has landed.
        QTRY_VERIFY_WITH_TIMEOUT(installed.size() == 1 && removed.size() == 1, 20000);
        QVERIFY(!log.contains(MainThreadCheck::warning));
        // Both changes must report success: the copy even if it is removed right after, and the
        // removal because it found a file, the old one or the copied one.
        QVERIFY(installed.first().at(1).toBool());
        QVERIFY(removed.first().at(0).toBool());
        if (removeLast) {
            QVERIFY(!QFileInfo::exists(m_folder.filePath("a.jar")));
        } else {
            // Compares all the bytes, so a copy cut short or mixed with the old file would not
            // pass.
            QCOMPARE(readFile(m_folder.filePath("a.jar")), bytes);
            QTRY_COMPARE_WITH_TIMEOUT(ids(model), QStringList{"a.jar"}, 10000);
        }
        QDir folder(m_folder.path());
        folder.setFilter(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Counts hidden entries too, so a partial copy left by either order would show.
        QCOMPARE(folder.entryList().size(), removeLast ? 0 : 1);
    }

    // A copy asked for by a page that closes meanwhile still lands whole.
    void aCopyOutlivesItsModel()
    {
        const QByteArray bytes(8 << 20, 'x');
        writeFile(m_dir->filePath("in/a.jar"), bytes);
        {
            ResourceFolderModel model(m_folder, nullptr, true, false);
            model.setPlatforms(&m_platforms);
            // The scope ends right after the request, and the model is destroyed without waiting
            // for the copy. The work and what it needs must not depend on the model.
            QVERIFY(model.installResource(m_dir->filePath("in/a.jar")));
        }
        // Waits for the full size first. With the model gone there is no signal left to wait for,
        // so the file itself is what is polled.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_folder.filePath("a.jar")).size(), bytes.size(), 10000);
        QCOMPARE(readFile(m_folder.filePath("a.jar")), bytes);
    }

    void displayAndProxy()
    {
        writeFile(m_folder.filePath("The Beta.jar"), "xx");
        writeFile(m_folder.filePath("alpha.jar.disabled"), "x");
        writeFile(m_folder.filePath("gamma.zip"), "xxx");
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QVERIFY(load(model));
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QString("Size"));
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Is the resource enabled?"));
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
        // Looked up by id, because the order in which the load lists the files is not part of this
        // test.
        const int row = ids(model).indexOf("alpha.jar.disabled");
        // The shown name drops both endings, ".disabled" and ".jar", while the tooltip of column 2
        // keeps the full file name.
        QCOMPARE(model.data(model.index(row, 1)).toString(), QString("alpha"));
        QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.data(model.index(row, 3)).toString(), QString("Unknown"));
        QCOMPARE(model.data(model.index(row, 2), Qt::ToolTipRole).toString(), QString("alpha.jar.disabled"));
        // There are three rows, so row 9 gives an invalid index, for which data() must answer with
        // an empty value.
        QVERIFY(!model.data(model.index(9, 1)).isValid());

        // The caller owns the proxy. It is declared after the model and so destroyed before its
        // source.
        std::unique_ptr<QSortFilterProxyModel> proxy(model.createFilterProxyModel());
        proxy->setSourceModel(&model);
        proxy->sort(1);
        QStringList names;
        for (int i = 0; i < proxy->rowCount(); ++i)
            names << proxy->index(i, 1).data().toString();
        // "The Beta" is sorted as if it began with "Beta", which places it between alpha and
        // gamma. Sorted by its full text it would not stand in the middle.
        QCOMPARE(names, (QStringList{"alpha", "The Beta", "gamma"}));
        proxy->setFilterRegularExpression(QRegularExpression("^gam"));
        QCOMPARE(proxy->rowCount(), 1);
        proxy->setFilterRegularExpression(QRegularExpression("nothing"));
        QCOMPARE(proxy->rowCount(), 0);
    }

    void aRecordShowsItsPlatformFromTheModelsRegistry_data()
    {
        QTest::addColumn<bool>("fake");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("homepage");
        // Ends in the project id that record() derives from the slug "x".
        const QString fakePage = "http://127.0.0.1:1/fake/page/P-x";
        QTest::newRow("the registered fake platform") << true << false << "Fake Platform" << fakePage;
        QTest::newRow("a disabled file of the fake platform") << true << true << "Fake Platform" << fakePage;
        QTest::newRow("a built-in platform")
            << false << false << "Modrinth" << BuildConfig.modrinthSiteUrl + "/mod/P-x";
    }
    void aRecordShowsItsPlatformFromTheModelsRegistry()
    {
        QFETCH(bool, fake);
        QFETCH(bool, disabled);
        QFETCH(QString, provider);
        QFETCH(QString, homepage);
        // A copy, so that adding the fake platform does not touch the registry the other tests
        // use. It is declared before the model and outlives it, since the model is given a pointer
        // to it.
        ModPlatform::PlatformRegistry platforms = m_platforms;
        QVERIFY(platforms.add(std::make_shared<FakePlatform>("http://127.0.0.1:1/fake")));
        Packwiz::V1::Mod mod = record("x", "x.jar");
        // Replaces what the default record lacks for this platform. Without it the record stays
        // with the built-in provider, although the registry knows both.
        if (fake) {
            mod.provider = FakePlatform::byte;
            mod.mode = "url";
            mod.url = QUrl("http://127.0.0.1:1/x.jar");
            mod.hashFormat = "sha1";
            // Forty characters, the length of a SHA-1 sum in hexadecimal.
            mod.hash = QString(40, 'a');
        }
        writeFile(m_folder.filePath(disabled ? "x.jar.disabled" : "x.jar"), "x");
        // Written with the same registry the model reads with, so the provider is known on both
        // sides.
        QVERIFY(writeFixtureModIndex(QDir(m_folder.filePath(".index")), mod, platforms));

        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&platforms);
        QVERIFY(load(model));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.at(0).status(), ResourceStatus::INSTALLED);
        QCOMPARE(model.data(model.index(0, 3)).toString(), provider);
        QCOMPARE(model.at(0).homepage(), homepage);
    }

    void watchingFollowsTheFolder()
    {
        ResourceFolderModel model(m_folder, nullptr, true, false);
        model.setPlatforms(&m_platforms);
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        // Starting and stopping report whether they changed anything: a stop without a start, and
        // a second start, both return false.
        QVERIFY(!model.stopWatching());
        QVERIFY(model.startWatching());
        QVERIFY(!model.startWatching());
        // The load that watching starts must end first. It finds an empty folder, so the row that
        // appears below comes from a change noticed later.
        QVERIFY(finished.wait(10000));
        writeFile(m_folder.filePath("new.jar"), "x");
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, 10000);
        QVERIFY(model.stopWatching());
    }

private:
    // Shared by the tests and constant, so a test that needs another platform has to make its own
    // copy.
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    // Optional because init() builds a new directory for each run, which needs a member that can
    // be replaced in place.
    std::optional<QTemporaryDir> m_dir;
    QDir m_folder;
};

QUILL_TEST(ResourceFolderModelTest)
#include "ResourceFolderModelTest.moc"
