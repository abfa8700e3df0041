/*
 * Drives ExportPackDialog for Modrinth, CurseForge and a fake platform, and checks the written
 * pack, the kept choices and what happens when an export cannot go through. DialogFixture owns a
 * game with one instance and builds dialogs whose save question is answered by a callback, which
 * records the caption and proposal and returns a given path. The tests set fields and check marks,
 * end the dialog with done() or reject(), and read the archive with zipNames(). The instance
 * carries choices from one dialog to the next through its settings and .packignore; that list is
 * read and written in the background, hence the waits.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include "FakePlatform.h"
#include "FileTreeListing.h"
#include "FolderSnapshot.h"
#include "GameInstanceFixture.h"
#include "InotifyFacts.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/ArchiveReader.h"
#include "filesystem/FileIgnoreProxy.h"
#include "minecraft/MinecraftInstance.h"
#include "net/NetContext.h"
#include "resources/ResourceKind.h"
#include "tasks/DurableWrites.h"
#include "tasks/ReleaseAfterWatches.h"
#include "ui/dialogs/ExportPackDialog.h"
#include "util/MainThreadCheck.h"

namespace {
// Waits (bounded) until the dialog's list of the files left out before is read.
bool listLanded(QDialog& dialog)
{
    // A dialog without a proxy counts as not landed. Otherwise any state but Reading ends the
    // wait, which includes a list that was found too large to read.
    auto* proxy = dialog.findChild<FileIgnoreProxy*>();
    return proxy &&
           QTest::qWaitFor([proxy] { return proxy->listState() != FileIgnoreProxy::ListState::Reading; }, 5000);
}

// Members are destroyed in reverse order, so the instance goes before the game it was opened from.
// A dialog made here points into the fixture, through the instance and the captured this, so it
// must be destroyed first.
struct DialogFixture
{
    GameFixture game;
    Net::Context net;
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    std::unique_ptr<MinecraftInstance> instance;
    // Caption and proposal of each question, one after the other: entry 0 is the first caption and
    // entry 1 the first proposal.
    QStringList askedPaths;

    DialogFixture()
    {
        game.makeInstance("pack", {{"InstanceType", "OneSix"}, {"name", "My: Pack"}});
        instance = game.open("pack", {{"InstanceType", "OneSix"}, {"name", "My: Pack"}});
        // s.txt is the file the tests leave out and x.cfg the control that must still be exported,
        // which shows that not the whole config folder was dropped.
        writeFile(instance->gameRoot() + "/config/s.txt", "secret");
        writeFile(instance->gameRoot() + "/config/x.cfg", "kept");
    }
    QString outputIn(const QString& name) const { return game.instancesPath() + "/" + name; }
    // Once the list of the files left out before has landed, unless `listed` is false.
    std::unique_ptr<ExportPackDialog> dialog(ModPlatform::ResourceProvider provider,
                                             const QString& answer,
                                             bool listed = true)
    {
        auto made = std::make_unique<ExportPackDialog>(instance.get(), nullptr, platforms.find(provider), net);
        made->setSavePathChooser(
            [this, answer](QWidget*, const QString& caption, const QString& proposal, const QString&) {
                askedPaths << caption << proposal;
                return answer;
            });
        // Returns null when the list does not arrive in time. With listed false the dialog is
        // handed over while the list may still be being read.
        if (listed && !listLanded(*made))
            return nullptr;
        return made;
    }
};

QPushButton* okButton(ExportPackDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}

QStringList zipNames(const QString& path)
{
    // The test reads what was written itself, on the test thread.
    const MainThreadCheck::AllowedHere allowed;
    QStringList names;
    OvxZip::ArchiveReader reader(path);
    reader.parse([&names](OvxZip::ArchiveReader::File* file) {
        names << file->filename();
        return true;
    });
    return names;
}
}  // namespace

class ExportPackDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modrinthNeedsAVersion()
    {
        DialogFixture fixture;
        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, QString());
        QCOMPARE(dialog->windowTitle(), QString("Export Modrinth Pack"));
        // isVisibleTo() tells whether the widget would show once the dialog does; plain
        // isVisible() is false for everything in a dialog that was never shown.
        QVERIFY(!dialog->findChild<QWidget*>("recommendedMemoryWidget")->isVisibleTo(dialog.get()));
        auto* version = dialog->findChild<QLineEdit*>("version");
        QCOMPARE(version->text(), QString("1.0.0"));
        version->selectAll();
        QTest::keyClick(version, Qt::Key_Delete);
        QVERIFY(!okButton(*dialog)->isEnabled());
        QTest::keyClicks(version, "2");
        QVERIFY(okButton(*dialog)->isEnabled());

        auto flame = fixture.dialog(ModPlatform::ResourceProvider::FLAME, QString());
        auto* flameVersion = flame->findChild<QLineEdit*>("version");
        flameVersion->selectAll();
        QTest::keyClick(flameVersion, Qt::Key_Delete);
        // A CurseForge export may go without a version, so the same empty field leaves OK enabled
        // here.
        QVERIFY(okButton(*flame)->isEnabled());
    }

    void curseForgeSuggestsMemoryUntilOneIsChosen()
    {
        DialogFixture fixture;
        {
            auto dialog = fixture.dialog(ModPlatform::ResourceProvider::FLAME, QString());
            QCOMPARE(dialog->windowTitle(), QString("Export CurseForge Pack"));
            auto* box = dialog->findChild<QCheckBox*>("recommendedMemoryCheckBox");
            auto* memory = dialog->findChild<QSpinBox*>("recommendedMemory");
            QVERIFY(!box->isChecked());
            // The proposed 4096 is shown but cannot be edited until the box is checked. Once
            // checked, the value set here has to survive the cancelled dialog: the second one
            // starts with 6144.
            QVERIFY(!memory->isEnabled());
            QCOMPARE(memory->value(), 4096);
            box->setChecked(true);
            memory->setValue(6144);
            dialog->reject();
        }
        auto again = fixture.dialog(ModPlatform::ResourceProvider::FLAME, QString());
        QVERIFY(again->findChild<QCheckBox*>("recommendedMemoryCheckBox")->isChecked());
        QCOMPARE(again->findChild<QSpinBox*>("recommendedMemory")->value(), 6144);
    }

    // Cancel keeps what was typed and unchecked; the next export leaves the unchecked file out.
    void uncheckedFilesStayOutOfLaterExports()
    {
        DialogFixture fixture;
        const QString output = fixture.outputIn("pack.mrpack");
        {
            auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, output);
            auto* proxy = dialog->findChild<FileIgnoreProxy*>();
            auto* model = qobject_cast<FileTreeModel*>(proxy->sourceModel());
            QVERIFY(model);
            const QModelIndex secret =
                proxy->mapFromSource(listedIndex(*model, fixture.instance->gameRoot() + "/config/s.txt"));
            QVERIFY(secret.isValid());
            QVERIFY(proxy->setData(secret, Qt::Unchecked, Qt::CheckStateRole));
            dialog->findChild<QLineEdit*>("name")->setText("Named");
            dialog->reject();
        }
        // Paths are stored relative to the instance folder, so config/s.txt below the game folder
        // becomes minecraft/config/s.txt. The file is written in the background, so it is polled,
        // and it must be there before the second dialog reads it.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(fixture.instance->instanceRoot() + "/.packignore").trimmed(),
                                  QByteArray("minecraft/config/s.txt"), 5000);
        QCOMPARE(fixture.instance->settings()->get("ExportName").toString(), QString("Named"));

        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, output);
        // With the name emptied, caption and proposal fall back to the instance's own name. My:
        // Pack stays as it is in the caption and becomes My- Pack.mrpack as a file name, since the
        // colon is replaced.
        dialog->findChild<QLineEdit*>("name")->clear();
        dialog->done(QDialog::Accepted);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(fixture.askedPaths, (QStringList{"Export My: Pack", QDir::homePath() + "/My- Pack.mrpack"}));
        const QStringList names = zipNames(output);
        QVERIFY(names.contains("overrides/config/x.cfg"));
        QVERIFY(!names.contains("overrides/config/s.txt"));
    }

    // The list is read off the window's thread: an export asked for before it landed waits for it and leaves
    // out what it names.
    void anExportAskedForAtOnceHonoursTheList()
    {
        DialogFixture fixture;
        writeFixtureFile(fixture.instance->instanceRoot() + "/.packignore", "minecraft/config/s.txt\n");
        const QString output = fixture.outputIn("pack.mrpack");
        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, output, false);
        QVERIFY(dialog);
        // Without this check the list might already be in memory, and the test would pass without
        // having made the export wait.
        QCOMPARE(dialog->findChild<FileIgnoreProxy*>()->listState(), FileIgnoreProxy::ListState::Reading);
        dialog->done(QDialog::Accepted);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 5000);
        const QStringList names = zipNames(output);
        QVERIFY(names.contains("overrides/config/x.cfg"));
        QVERIFY(!names.contains("overrides/config/s.txt"));
        QVERIFY(DurableWrites::waitForAll(5000));
        QCOMPARE(readFile(fixture.instance->instanceRoot() + "/.packignore").trimmed(),
                 QByteArray("minecraft/config/s.txt"));
    }

    // A list of left-out files too large to read is not trusted: the export asks before it takes every checked
    // file, and the list stays as it was either way.
    void anUnreadListOfLeftOutFilesIsAskedAbout_data()
    {
        QTest::addColumn<bool>("exportAll");
        QTest::newRow("export everything") << true;
        QTest::newRow("keep the dialog") << false;
    }
    void anUnreadListOfLeftOutFilesIsAskedAbout()
    {
        QFETCH(bool, exportAll);
        DialogFixture fixture;
        const QString list = fixture.instance->instanceRoot() + "/.packignore";
        // A valid line naming s.txt, followed by 5 << 20 = 5,242,880 filler bytes. If the start of
        // such a list were used, s.txt would be missing from the full export, which the test rules
        // out.
        const QByteArray unread = "minecraft/config/s.txt\n" + QByteArray(5 << 20, 'x');
        writeFile(list, unread);
        const QString output = fixture.outputIn("pack.mrpack");
        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, output);
        dialog->show();
        MessageBoxAnswerer answerer({exportAll ? QMessageBox::Yes : QMessageBox::No});
        dialog->done(QDialog::Accepted);
        QCOMPARE(answerer.titles(), QStringList{"Files left out unknown"});
        QCOMPARE(dialog->isVisible(), !exportAll);
        QCOMPARE(QFileInfo::exists(output), exportAll);
        if (exportAll)
            QVERIFY(zipNames(output).contains("overrides/config/s.txt"));
        QVERIFY(DurableWrites::waitForAll(5000));
        // Compared byte for byte, after the pending writes, so neither answer may replace a list
        // that could not be read.
        QCOMPARE(readFile(list), unread);
    }

    // The metadata folders of every row stay out of the pack, a row the build does not have among them; the
    // files beside them go in.
    void indexFoldersOfEveryRowStayOut()
    {
        DialogFixture fixture;
        ResourceKind plugins;
        plugins.id = "plugins";
        plugins.folder = "plugins";
        plugins.createResource = [](const QFileInfo& file) { return new Resource(file); };
        const QString game = fixture.instance->gameRoot();
        writeFile(game + "/plugins/a.cfg", "a");
        writeFile(game + "/plugins/.index/notes.txt", "meta");
        writeFile(game + "/mods/.index/notes.txt", "meta");
        // Called for its effect on the instance: after it the plugins row exists, and the dialog
        // built next has to leave out that row's .index folder too.
        QVERIFY(fixture.instance->folderModel(plugins));
        const QString output = fixture.outputIn("pack.mrpack");
        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, output);
        const auto& ignored = dialog->findChild<FileIgnoreProxy*>()->ignoredPaths();
        QVERIFY(ignored.covers("minecraft/plugins/.index/notes.txt"));
        QVERIFY(ignored.covers("minecraft/mods/.index/notes.txt"));
        // covers() works on paths and not on files: nothing was ever written under resourcepacks.
        QVERIFY(ignored.covers("minecraft/resourcepacks/.index/notes.txt"));
        QVERIFY(!ignored.covers("minecraft/plugins/a.cfg"));
        // Shader packs keep their metadata beside the packs; the data packs are off.
        QVERIFY(!ignored.covers("minecraft/shaderpacks/a.zip"));
        QVERIFY(!ignored.covers("minecraft/datapacks/.index/notes.txt"));
        // The paths come from the layout: no folder model was made, so none made its folder.
        QVERIFY(!QFileInfo::exists(game + "/resourcepacks"));
        dialog->done(QDialog::Accepted);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const QStringList names = zipNames(output);
        QVERIFY(names.contains("overrides/plugins/a.cfg"));
        QVERIFY(!names.contains("overrides/plugins/.index/notes.txt"));
        QVERIFY(!names.contains("overrides/mods/.index/notes.txt"));
    }

    // The tree is listed on the pool and not followed: opening it adds no folder watch, whose adding and closing
    // would hold the window's thread.
    void openingListsTheTreeWithoutWatchingIt()
    {
        DialogFixture fixture;
        // What the tests before let go is closed first.
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        const int watchesBefore = inotifyWatches();
        const int descriptorsBefore = inotifyDescriptors();
        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::MODRINTH, QString());
        QVERIFY(dialog);
        dialog->show();
        auto* proxy = dialog->findChild<FileIgnoreProxy*>();
        auto* model = qobject_cast<FileTreeModel*>(proxy->sourceModel());
        QVERIFY(model);
        QVERIFY(listedIndex(*model, fixture.instance->gameRoot() + "/config/s.txt").isValid());
        auto* files = dialog->findChild<QTreeView*>("files");
        QTRY_VERIFY_WITH_TIMEOUT(files->model()->rowCount(files->rootIndex()) > 0, 5000);
        QCOMPARE(inotifyWatches(), watchesBefore);
        QCOMPARE(inotifyDescriptors(), descriptorsBefore);
    }

    void failedExportKeepsTheDialogOpen()
    {
        DialogFixture fixture;
        auto dialog = fixture.dialog(ModPlatform::ResourceProvider::FLAME, fixture.outputIn("missing/folder/pack"));
        dialog->show();
        dialog->done(QDialog::Accepted);
        QVERIFY(dialog->isVisible());
        QMessageBox* error = nullptr;
        // The error box is a child of the dialog and is still there after done() has returned, so
        // no answerer is needed. It is picked by its title among the dialog's message boxes.
        for (QMessageBox* box : dialog->findChildren<QMessageBox*>())
            if (box->windowTitle() == "Error")
                error = box;
        QVERIFY(error);
        // Which export failed, then why.
        QVERIFY2(error->text().startsWith("Could not export My: Pack: "), qPrintable(error->text()));
        // value(1) is the proposal, or an empty string when nothing was asked, which fails the
        // check without reading past the end.
        QVERIFY(fixture.askedPaths.value(1).endsWith(".zip"));
    }

    // The instance goes while the player chooses where the pack goes: nothing is exported and nothing more is
    // written into the instance's folder (the choices were kept before the question).
    void anInstanceThatGoesDuringTheSaveQuestionExportsNothing_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<bool>("deleted");
        // Two platforms times two ways to go make four rows. The provider travels as an int and is
        // cast back in the test.
        for (const auto& [name, provider] : {std::pair{"Modrinth", ModPlatform::ResourceProvider::MODRINTH},
                                             std::pair{"CurseForge", ModPlatform::ResourceProvider::FLAME}}) {
            QTest::addRow("%s, folder gone", name) << int(provider) << false;
            QTest::addRow("%s, instance deleted", name) << int(provider) << true;
        }
    }
    void anInstanceThatGoesDuringTheSaveQuestionExportsNothing()
    {
        QFETCH(int, provider);
        QFETCH(bool, deleted);
        DialogFixture fixture;
        const QString root = fixture.instance->instanceRoot();
        const QString output = fixture.outputIn("out.zip");
        ExportPackDialog dialog(fixture.instance.get(), nullptr,
                                fixture.platforms.find(ModPlatform::ResourceProvider(provider)), fixture.net);
        QVERIFY(listLanded(dialog));
        dialog.findChild<QLineEdit*>("name")->setText("Renamed");
        QMap<QString, QByteArray> beforeItWent;
        dialog.setSavePathChooser([&](QWidget*, const QString&, const QString&, const QString&) {
            // The choices kept before the question may still be on their way to disk. Waiting for
            // them puts them into the snapshot, so that they are not mistaken for later writes.
            DurableWrites::waitForAll(10000);
            beforeItWent = folderSnapshot(root);
            // Unlike the deleted instance, an invalidated one still exists as an object. The test
            // removes the folder in neither case, which is what makes the second snapshot
            // comparable.
            if (deleted)
                fixture.instance.reset();
            else
                fixture.instance->invalidate();
            // A usable path is returned, so only the missing instance can be what stops the
            // export.
            return output;
        });
        dialog.show();
        dialog.done(QDialog::Accepted);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // Gives work started by the dialog a chance to run through the event loop; the writes it
        // may have queued are then waited for too.
        QTest::qWait(50);
        DurableWrites::waitForAll(10000);
        QVERIFY(!QFileInfo::exists(output));
        // An empty snapshot would mean that the chooser never ran or the folder held nothing, and
        // the comparison would prove little.
        QVERIFY(!beforeItWent.isEmpty());
        QCOMPARE(folderSnapshot(root), beforeItWent);
    }

    // A registered platform with a pack format gets its own export: its texts, fields and suffix, its task.
    void aRegisteredPlatformExportsItsOwnFormat()
    {
        DialogFixture fixture;
        ModPlatform::PlatformRegistry platforms = fixture.platforms;
        auto fake = std::make_shared<FakePlatform>("http://127.0.0.1:1/fake");
        QVERIFY(platforms.add(fake));
        // Without a format the platform offers no export; the built-in ones do.
        QVERIFY(!ExportPackDialog::exporter(platforms, FakePlatform::byte));
        QVERIFY(!ExportPackDialog::exporter(platforms, ModPlatform::ResourceProvider(9)));
        QVERIFY(ExportPackDialog::exporter(platforms, ModPlatform::ResourceProvider::FLAME));

        ModPlatform::PackExportFormat format;
        format.title = "Export Fake Pack";
        format.fileType = "Fake pack";
        format.suffix = ".fake";
        format.suffixes = {".fake", ".zip"};
        format.needsVersion = true;
        format.asksSummary = true;
        // The registry shares the object with the test, so a format set after add() makes the
        // platform an exporter at once.
        fake->setPackExportFormat(format);
        const auto exporter = ExportPackDialog::exporter(platforms, FakePlatform::byte);
        QVERIFY(exporter == fake);

        QString filter;
        ExportPackDialog dialog(fixture.instance.get(), nullptr, exporter, fixture.net);
        QVERIFY(listLanded(dialog));
        // The returned path has no suffix, yet the pack is expected as out.fake: the format's own
        // suffix is added.
        dialog.setSavePathChooser([&](QWidget*, const QString&, const QString&, const QString& offered) {
            filter = offered;
            return fixture.outputIn("out");
        });
        QCOMPARE(dialog.windowTitle(), QString("Export Fake Pack"));
        QVERIFY(dialog.findChild<QWidget*>("summary")->isVisibleTo(&dialog));
        // Of the optional fields this format asks for a summary only, so the author and memory
        // fields stay hidden.
        QVERIFY(!dialog.findChild<QWidget*>("author")->isVisibleTo(&dialog));
        QVERIFY(!dialog.findChild<QWidget*>("recommendedMemoryWidget")->isVisibleTo(&dialog));
        auto* version = dialog.findChild<QLineEdit*>("version");
        version->clear();
        dialog.validate();
        QVERIFY(!okButton(dialog)->isEnabled());
        version->setText("1");
        dialog.findChild<QLineEdit*>("name")->setText("Fakes");
        dialog.findChild<QPlainTextEdit*>("summary")->setPlainText("All of them");
        dialog.done(QDialog::Accepted);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Built from the format: the file type, then each suffix with a star before it, in order.
        QCOMPARE(filter, QString("Fake pack (*.fake *.zip)"));
        // The fake platform's output is the name, a newline and the summary, so both fields are
        // shown to reach its export task.
        QCOMPARE(readFile(fixture.outputIn("out.fake")), QByteArray("Fakes\nAll of them"));
        QCOMPARE(fixture.instance->settings()->get("ExportSummary").toString(), QString("All of them"));
    }
};

QUILL_TEST(ExportPackDialogTest)
#include "ExportPackDialogTest.moc"
