/*
 * Checks how FileTreeModel lists folders: what an entry says about itself, when a folder is read,
 * and on which thread. Each test gets a fresh fixture tree with files, folders and links. Plain
 * listings run on a short-lived thread, while the model tests list on the work pool and wait in
 * the event loop for the result. A counting reporter swapped into MainThreadCheck shows whether
 * disk work reached the main thread, and it is put back afterwards.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <thread>

#include "FileTreeListing.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileTreeModel.h"
#include "platform/WorkPool.h"
#include "ui/dialogs/FileTreeOnPool.h"
#include "util/MainThreadCheck.h"

namespace {
// Global because the reporter is a plain function with no state of its own. Tests set it to 0
// before they install the reporter.
int g_mainThreadDiskWork = 0;
void countMainThreadDiskWork(const char*)
{
    ++g_mainThreadDiskWork;
}

// The launcher lists on the pool.
QList<FileTreeModel::Entry> listOffTheMainThread(const QString& folder)
{
    QList<FileTreeModel::Entry> entries;
    // The join ends the thread before entries is read and before the temporary thread object goes
    // away; destroying one that is still joinable would terminate the program.
    std::thread([&] { entries = FileTreeModel::listFolder(folder); }).join();
    return entries;
}

QStringList namesOf(const QList<FileTreeModel::Entry>& entries)
{
    QStringList names;
    for (const auto& entry : entries)
        names.append(entry.name);
    return names;
}
}  // namespace

class FileTreeModelTest : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that init can make a new folder for each test and cleanup can remove it.
    std::unique_ptr<QTemporaryDir> m_tmp;

    QString abs(const QString& relative) const { return m_tmp->filePath(relative); }

private Q_SLOTS:
    // Seven entries at the top: two files, two folders and three links. The sizes matter to the
    // listing test: "abc" is 3 bytes, ".hidden" 5 and "jar" 3.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        writeFixtureFile(abs("config/a.txt"), "abc");
        writeFixtureFile(abs("config/sub/x.txt"), "x");
        writeFixtureFile(abs(".hidden"), "12345");
        writeFixtureFile(abs("b.jar"), "jar");
        QVERIFY(QDir().mkpath(abs("empty")));
        QVERIFY(QFile::link(abs("config"), abs("linked-folder")));
        QVERIFY(QFile::link(abs("b.jar"), abs("linked-file")));
        // "gone" is never created, so this link leads nowhere.
        QVERIFY(QFile::link(abs("gone"), abs("dangling")));
    }

    void cleanup() { m_tmp.reset(); }

    void listingTellsEachEntrysKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("link");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << "b.jar" << false << false << qint64(3);
        QTest::newRow("hidden file") << ".hidden" << false << false << qint64(5);
        QTest::newRow("folder") << "config" << true << false << qint64(0);
        QTest::newRow("empty folder") << "empty" << true << false << qint64(0);
        // A link counts as what it points to, with the link flag set on top. A linked file reports
        // its target's size, 3, and folders report 0.
        QTest::newRow("link to a folder") << "linked-folder" << true << true << qint64(0);
        QTest::newRow("link to a file") << "linked-file" << false << true << qint64(3);
    }
    void listingTellsEachEntrysKind()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, link);
        QFETCH(qint64, size);
        const QList<FileTreeModel::Entry> entries = listOffTheMainThread(m_tmp->path());
        const auto entry =
            std::find_if(entries.cbegin(), entries.cend(), [&name](const auto& each) { return each.name == name; });
        // Stops the test when the name is not listed, since the checks below dereference the
        // iterator.
        QVERIFY(entry != entries.cend());
        QCOMPARE(entry->folder, folder);
        QCOMPARE(entry->link, link);
        QCOMPARE(entry->size, size);
    }

    // A dangling link is neither file nor folder, and nothing is listed twice.
    void listingIsSortedAndLeavesOutWhatIsNeitherFileNorFolder()
    {
        // Six of the fixture's seven top entries remain, as "dangling" drops out. Hidden names are
        // included, and files and folders are sorted together by name.
        QCOMPARE(namesOf(listOffTheMainThread(m_tmp->path())),
                 (QStringList{".hidden", "b.jar", "config", "empty", "linked-file", "linked-folder"}));
        // A folder that does not exist gives an empty list.
        QCOMPARE(listOffTheMainThread(abs("missing")).size(), 0);
    }

    void listingOnTheMainThreadIsReported()
    {
        g_mainThreadDiskWork = 0;
        const MainThreadCheck::Reporter before = MainThreadCheck::setReporter(countMainThreadDiskWork);
        FileTreeModel::listFolder(m_tmp->path());
        // The reporter is restored before the comparison, which returns from the test when it
        // fails.
        MainThreadCheck::setReporter(before);
        // Listing a folder is reported once, not once for each of its entries.
        QCOMPARE(g_mainThreadDiskWork, 1);
    }

    // Nothing is read until the view opens a folder, and then on the pool: the window's thread lists nothing.
    void foldersAreListedOnThePoolOnceOpened()
    {
        FileTreeModel model(m_tmp->path(), fileTreeListingOnPool());
        g_mainThreadDiskWork = 0;
        const MainThreadCheck::Reporter before = MainThreadCheck::setReporter(countMainThreadDiskWork);
        // An unread folder has no rows but claims to have children, so a view offers to open it.
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.hasChildren());
        QVERIFY(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        // False as soon as the listing is requested, before any result is in, so a view asking
        // again does not start a second one.
        QVERIFY(!model.canFetchMore(QModelIndex()));
        // Waits with the event loop running, which lets the pool's result reach the model on this
        // thread.
        QVERIFY(QTest::qWaitFor([&] { return model.isListed(QModelIndex()); }, 5000));
        QCOMPARE(model.rowCount(), 6);

        const QModelIndex config = model.index(abs("config"));
        QVERIFY(config.isValid());
        QCOMPARE(model.filePath(config), abs("config"));
        QVERIFY(model.isDir(config));
        QCOMPARE(model.rowCount(config), 0);
        QVERIFY(model.hasChildren(config));
        // The file exists on disk, but config has not been listed yet. Looking up a path does not
        // trigger a read.
        QVERIFY(!model.index(abs("config/a.txt")).isValid());
        // Once config has been listed, its two rows are a.txt and sub.
        const QModelIndex sub = listedIndex(model, abs("config/sub"));
        QVERIFY(sub.isValid());
        QCOMPARE(model.parent(sub), config);
        QCOMPARE(model.rowCount(config), 2);

        // The path does not exist, but looking for it gets "empty" listed. Only then does the
        // model know that the folder has no children.
        const QModelIndex empty = listedIndex(model, abs("empty/nothing"));
        QVERIFY(!empty.isValid());
        QVERIFY(!model.hasChildren(model.index(abs("empty"))));
        const QModelIndex file = model.index(abs("b.jar"));
        QVERIFY(!model.hasChildren(file));
        QVERIFY(model.flags(file) & Qt::ItemNeverHasChildren);
        QCOMPARE(model.size(file), qint64(3));
        MainThreadCheck::setReporter(before);
        // Covers everything done with the model since the reporter was installed, lookups and
        // sizes included.
        QCOMPARE(g_mainThreadDiskWork, 0);
    }

    void pathsOutsideTheListedTreeHaveNoIndex_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the root") << "";
        QTest::newRow("above the root") << "..";
        QTest::newRow("beside the root") << "../other";
        QTest::newRow("missing") << "missing.txt";
        // This file exists, yet only the root is listed here, so it has no index.
        QTest::newRow("below a folder not listed") << "config/a.txt";
    }
    void pathsOutsideTheListedTreeHaveNoIndex()
    {
        QFETCH(QString, path);
        FileTreeModel model(m_tmp->path(), fileTreeListingOnPool());
        model.fetchMore(QModelIndex());
        QVERIFY(QTest::qWaitFor([&] { return model.isListed(QModelIndex()); }, 5000));
        QVERIFY(!model.index(QDir(m_tmp->path()).filePath(path)).isValid());
        // An invalid index stands for the root, whose path comes back cleaned.
        QCOMPARE(model.filePath(QModelIndex()), QDir::cleanPath(m_tmp->path()));
    }

    // The model is destroyed while its listing may still be running. The order matters: first the
    // pool must finish, then the events are delivered, so a result still queued for the dead model
    // would be handled here. Nothing is compared at the end; getting through without a crash is
    // the test.
    void aListingThatLandsAfterTheModelWentIsDropped()
    {
        auto model = std::make_unique<FileTreeModel>(m_tmp->path(), fileTreeListingOnPool());
        model->fetchMore(QModelIndex());
        model.reset();
        QVERIFY(Platform::workPool()->waitForDone(5000));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
};

QUILL_TEST(FileTreeModelTest)
#include "FileTreeModelTest.moc"
