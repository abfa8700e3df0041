/*
 * Exports a small instance through ExportInstanceDialog and compares the resulting archive, entry
 * by entry, with what should be in it. init() lays out an instance with files that belong in an
 * export, files that do not, a link leading outside and a user icon; the tests then change check
 * marks through the dialog's FileIgnoreProxy and answer the save question with a queued
 * ModalAnswerer callback. The unchecked paths go to .packignore in the instance folder, written in
 * the background, so a look at that file may need a wait. Further tests take the instance away in
 * the middle of an export, or call the icon copy on its own.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <thread>

#include "FileTreeListing.h"
#include "InotifyFacts.h"
#include "InstanceFixture.h"
#include "LogCapture.h"
#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestGameInstance.h"
#include "TestRegistry.h"
#include "filesystem/FileIgnoreProxy.h"
#include "instances/BaseInstance.h"
#include "instances/IconList.h"
#include "tasks/DurableWrites.h"
#include "tasks/ReleaseAfterWatches.h"
#include "ui/dialogs/ExportInstanceDialog.h"
#include "util/MainThreadCheck.h"

namespace {
void writeExportedFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The copy is made on the pool in the launcher.
void saveIconOnAThreadOfItsOwn(const IconCopy& copy)
{
    // The thread keeps the copy off the test's main thread, and the join makes the call
    // synchronous, so the caller can look at the folder right away.
    std::thread([copy] { saveIcon(copy); }).join();
}

QStringList zipEntries(const QString& archive)
{
    QProcess unzip;
    unzip.start("unzip", {"-Z1", archive});
    // A missing unzip, a timeout or a nonzero exit gives one marker entry. It matches no expected
    // list, so the comparison fails and shows the reason.
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {"<unzip failed>"};
    QStringList entries = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted, so the order inside the archive does not matter. The sort is case sensitive and puts
    // capitals first: THUMBS.DB comes before a.jar.
    entries.sort();
    return entries;
}

QString readExportText(const QString& path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, and lets QTRY_COMPARE poll for a
    // file that is yet to be written.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// Waits (bounded) until the dialog's list of the files left out before is read.
bool listLanded(ExportInstanceDialog& dialog)
{
    FileIgnoreProxy* proxy = dialog.ignoreProxy();
    // Any state other than Reading ends the wait, so true does not say how the reading ended.
    return QTest::qWaitFor([proxy] { return proxy->listState() != FileIgnoreProxy::ListState::Reading; }, 5000);
}

// Answers the save question with `target`, or cancels it when `target` is empty.
void answerSaveDialog(ModalAnswerer& answerer, const QString& target, QString* caption = nullptr)
{
    answerer.then([target, caption](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        if (caption)
            *caption = dialog->windowTitle();
        if (target.isEmpty()) {
            dialog->reject();
            return true;
        }
        // A file name field that has the focus keeps what it holds, as if the player were typing in it.
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(target);
        // Accepts only once the dialog reports exactly the target. Until then the callback returns
        // false and leaves the dialog open.
        if (dialog->selectedFiles() != QStringList{target})
            return false;
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
}
}  // namespace

class ExportInstanceDialogTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<InstanceFixture> m_fixture;
    std::unique_ptr<TestGameInstance> m_instance;
    std::unique_ptr<IconList> m_icons;
    // Kept apart from m_instance, because some tests destroy the instance and still look at its
    // folder.
    QString m_root;

    QString iconsFolder() const { return QDir(m_fixture->dataPath()).filePath("icons"); }
    QString outside() const { return QDir(m_fixture->dataPath()).filePath("home"); }
    QString target(const QString& name) const { return QDir(m_fixture->dataPath()).filePath(name); }

    static void uncheck(ExportInstanceDialog& dialog, const QString& path)
    {
        FileIgnoreProxy* proxy = dialog.ignoreProxy();
        auto* files = qobject_cast<FileTreeModel*>(proxy->sourceModel());
        QVERIFY(files);
        const QModelIndex index = proxy->mapFromSource(listedIndex(*files, path));
        QVERIFY(index.isValid());
        QVERIFY(proxy->setData(index, Qt::Unchecked, Qt::CheckStateRole));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<InstanceFixture>();
        // The name holds a colon and a slash, which the dialog's caption must show unchanged. The
        // dot in the icon key must not be taken for the start of a file suffix: the copy is
        // my.icon.png.
        m_root = m_fixture->makeInstance("pack", {{"name", "My: Pack/1"}, {"iconKey", "my.icon"}});
        m_instance = std::make_unique<TestGameInstance>(m_fixture->globalSettings(), m_root);
        // Of these only logs/kept.log, THUMBS.DB, a.jar and options.txt are in the expected
        // archives below. The logs folder is left out inside minecraft but not at the top, and of
        // the three spellings of Thumbs.db the one in capitals goes in. The file under saves is
        // absent because the tests leave it out, by check mark or by list.
        for (const char* file :
             {"minecraft/logs/latest.log", "minecraft/crash-reports/crash.txt", "minecraft/.cache/c",
              "minecraft/.fabric/f", "minecraft/.quilt/q", "minecraft/.DS_Store", "minecraft/mods/Thumbs.db",
              "minecraft/mods/thumbs.db", "minecraft/mods/THUMBS.DB", "minecraft/mods/a.jar",
              "minecraft/saves/w/level.dat", "minecraft/options.txt", "logs/kept.log"})
            writeExportedFile(QDir(m_root).filePath(file));
        writeExportedFile(QDir(outside()).filePath("secret.txt"));
        // The link leads to a folder outside the instance. Neither it nor secret.txt is in the
        // expected lists, so an export that followed links would fail the comparison.
        QVERIFY(QFile::link(outside(), QDir(m_root).filePath("minecraft/home")));

        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QDir().mkpath(iconsFolder());
        QVERIFY(image.save(QDir(iconsFolder()).filePath("my.icon.png")));
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), iconsFolder());
        // The user's icons are read on the pool.
        QTRY_VERIFY(m_icons->iconFileExists("my.icon"));
    }

    void cleanup()
    {
        m_icons.reset();
        m_instance.reset();
        m_fixture.reset();
    }

    void exportLeavesOutHiddenAndUncheckedPaths()
    {
        const QString archive = target("out.zip");
        {
            ExportInstanceDialog dialog(m_instance.get(), m_icons.get());
            QVERIFY(listLanded(dialog));
            uncheck(dialog, QDir(m_root).filePath("minecraft/saves"));
            ModalAnswerer answerer;
            QString caption;
            answerSaveDialog(answerer, archive, &caption);
            // The icon copy and the walk of the instance are the pool's.
            LogCapture log;
            dialog.accept();
            QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(caption, QString("Export My: Pack/1"));
        }
        QCOMPARE(zipEntries(archive), (QStringList{"instance.cfg", "logs/kept.log", "minecraft/mods/THUMBS.DB",
                                                   "minecraft/mods/a.jar", "minecraft/options.txt", "my.icon.png"}));
        QTRY_COMPARE_WITH_TIMEOUT(readExportText(QDir(m_root).filePath(".packignore")), QString("minecraft/saves"),
                                  5000);
    }

    // The list is read off the window's thread: an export asked for before it landed waits for it and leaves
    // out what it names.
    void anExportAskedForAtOnceHonoursTheList()
    {
        writeFixtureFile(QDir(m_root).filePath(".packignore"), "minecraft/saves\n");
        const QString archive = target("out.zip");
        {
            ExportInstanceDialog dialog(m_instance.get(), m_icons.get());
            // The case tested exists only while the list is still being read, so the test makes
            // sure of that before it accepts.
            QCOMPARE(dialog.ignoreProxy()->listState(), FileIgnoreProxy::ListState::Reading);
            ModalAnswerer answerer;
            answerSaveDialog(answerer, archive);
            dialog.accept();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 5000);
        }
        QCOMPARE(zipEntries(archive), (QStringList{"instance.cfg", "logs/kept.log", "minecraft/mods/THUMBS.DB",
                                                   "minecraft/mods/a.jar", "minecraft/options.txt", "my.icon.png"}));
        // The fixture wrote this line with a newline at its end. Reading it back without one shows
        // that the dialog wrote the list anew and kept its entry.
        QCOMPARE(readExportText(QDir(m_root).filePath(".packignore")), QString("minecraft/saves"));
    }

    // The tree is listed on the pool and not followed: opening it adds no folder watch, whose adding and closing
    // would hold the window's thread.
    void openingListsTheTreeWithoutWatchingIt()
    {
        // What the tests before let go is closed first.
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        const int watchesBefore = inotifyWatches();
        const int descriptorsBefore = inotifyDescriptors();
        auto dialog = std::make_unique<ExportInstanceDialog>(m_instance.get(), m_icons.get());
        dialog->show();
        QVERIFY(listLanded(*dialog));
        auto* files = qobject_cast<FileTreeModel*>(dialog->ignoreProxy()->sourceModel());
        QVERIFY(files);
        QVERIFY(listedIndex(*files, QDir(m_root).filePath("minecraft/saves/w")).isValid());
        auto* tree = dialog->findChild<QTreeView*>("treeView");
        // The counts are compared only after rows have reached the view, so a dialog that has not
        // listed anything yet cannot pass.
        QTRY_VERIFY_WITH_TIMEOUT(tree->model()->rowCount(tree->rootIndex()) > 0, 5000);
        QCOMPARE(inotifyWatches(), watchesBefore);
        QCOMPARE(inotifyDescriptors(), descriptorsBefore);
    }

    void cancelKeepsTheUncheckedPathsForNextTime()
    {
        {
            ExportInstanceDialog dialog(m_instance.get(), m_icons.get());
            QVERIFY(listLanded(dialog));
            uncheck(dialog, QDir(m_root).filePath("minecraft/saves"));
            // The choices are written off the window's thread.
            LogCapture log;
            dialog.reject();
            QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(readExportText(QDir(m_root).filePath(".packignore")), QString("minecraft/saves"),
                                  5000);

        ExportInstanceDialog again(m_instance.get(), m_icons.get());
        QVERIFY(listLanded(again));
        FileIgnoreProxy* proxy = again.ignoreProxy();
        auto* files = qobject_cast<FileTreeModel*>(proxy->sourceModel());
        QVERIFY(files);
        auto* tree = again.findChild<QTreeView*>("treeView");
        // The unchecked path lies below minecraft, and the new dialog opens that folder in the
        // tree by itself. The index is looked up anew on each try, because the tree fills in the
        // background.
        QTRY_VERIFY_WITH_TIMEOUT(
            tree->isExpanded(proxy->mapFromSource(files->index(QDir(m_root).filePath("minecraft")))), 5000);
        const QModelIndex saves = proxy->mapFromSource(listedIndex(*files, QDir(m_root).filePath("minecraft/saves")));
        QCOMPARE(saves.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void cancelledSaveQuestionWritesNothing()
    {
        ExportInstanceDialog dialog(m_instance.get(), m_icons.get());
        QVERIFY(listLanded(dialog));
        ModalAnswerer answerer;
        answerSaveDialog(answerer, QString());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The icon is not copied when the question is cancelled. The list of unchecked paths is
        // written all the same.
        QVERIFY(!QFile::exists(QDir(m_root).filePath("my.icon.png")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(m_root).filePath(".packignore")), 5000);
    }

    // The instance goes while the dialog or its save question is open: the export ends Rejected, writes no
    // archive, and leaves a folder that went as it is.
    void anInstanceThatGoesEndsTheExport_data()
    {
        QTest::addColumn<bool>("duringSaveQuestion");
        QTest::addColumn<bool>("folderGoes");
        QTest::newRow("deleted while the dialog is open") << false << false;
        QTest::newRow("folder gone while the dialog is open") << false << true;
        QTest::newRow("deleted while the save question is open") << true << false;
        QTest::newRow("folder gone while the save question is open") << true << true;
    }
    void anInstanceThatGoesEndsTheExport()
    {
        QFETCH(bool, duringSaveQuestion);
        QFETCH(bool, folderGoes);
        const QString archive = target("out.zip");
        // Two ways to go: either the folder is deleted and the instance object is marked invalid
        // but lives on, or the object is destroyed and its folder stays on disk.
        const auto instanceGoes = [this, folderGoes] {
            if (folderGoes) {
                // The exclusion list written at the dialog's close lands first: a player is slower than it.
                DurableWrites::waitForAll(10000);
                QDir(m_root).removeRecursively();
                m_instance->invalidate();
            } else {
                m_instance.reset();
            }
        };
        ExportInstanceDialog dialog(m_instance.get(), m_icons.get());
        QVERIFY(listLanded(dialog));
        ModalAnswerer answerer;
        bool forced = false;
        if (duringSaveQuestion) {
            answerer.then([&](QWidget* modal) {
                auto* question = qobject_cast<QFileDialog*>(modal);
                if (!question)
                    return false;
                // The instance goes first and the question is then answered as usual, so the
                // dialog has to notice the loss after the question returns.
                instanceGoes();
                question->selectFile(archive);
                static_cast<QDialog*>(question)->accept();
                return true;
            });
            dialog.accept();
        } else {
            // Here the callback only removes the instance and does not close the dialog. exec()
            // must return because the dialog rejects itself.
            answerer.then([&](QWidget* modal) {
                if (modal != &dialog)
                    return false;
                instanceGoes();
                return true;
            });
            // Bounded: a dialog left open over the instance is cancelled after a while.
            QTimer::singleShot(5000, &dialog, [&] {
                // The expected end is Rejected too, so this flag tells the timer's cancellation
                // from the dialog's own.
                forced = true;
                dialog.reject();
            });
            dialog.exec();
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!forced);
        QCOMPARE(answerer.remaining(), 0);
        QVERIFY(!QFile::exists(archive));
        // The folder must still exist when only the object went, and must not be created again by
        // a late write when it was deleted.
        QCOMPARE(QFileInfo::exists(m_root), !folderGoes);
        QVERIFY(!QFile::exists(QDir(m_root).filePath("my.icon.png")));
    }

    void userIconIsCopiedOnceAndBuiltInIconsNever()
    {
        // An icon file already in the instance is left alone: its content is unchanged after the
        // copy. Once it is removed, the next copy makes it again.
        writeExportedFile(QDir(m_root).filePath("my.icon.png"), "kept");
        saveIconOnAThreadOfItsOwn(iconCopyFor(m_instance.get(), m_icons.get()));
        QCOMPARE(readExportText(QDir(m_root).filePath("my.icon.png")), QString("kept"));

        QFile::remove(QDir(m_root).filePath("my.icon.png"));
        saveIconOnAThreadOfItsOwn(iconCopyFor(m_instance.get(), m_icons.get()));
        QVERIFY(QFile::exists(QDir(m_root).filePath("my.icon.png")));

        // The icon behind this key is a built-in one, so the copy must add nothing to the folder.
        m_instance->setIconKey("grass");
        // The key's settings write lands first, so the listing below sees only what the icon copy adds.
        QVERIFY(DurableWrites::waitForAll(10000));
        const QStringList before = QDir(m_root).entryList(QDir::Files);
        saveIconOnAThreadOfItsOwn(iconCopyFor(m_instance.get(), m_icons.get()));
        QCOMPARE(QDir(m_root).entryList(QDir::Files), before);
    }
};

QUILL_TEST(ExportInstanceDialogTest)
#include "ExportInstanceDialogTest.moc"
