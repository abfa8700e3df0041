/*
 * Builds the resource pages straight over an instance's folder models and checks their header
 * texts, questions, message boxes and effects on disk. A typical test writes small archives into
 * the model's folder, waits with resourcesParsed() until the model knows them, opens a page,
 * selects rows by file name and triggers an action. Modal questions block their caller, so the
 * answers are queued before the action runs. Removals and toggles can finish later than the call
 * that starts them, so expected changes on disk are polled with a timeout. The download tests use
 * a loopback server, and two small fakes stand in for the page container and the desktop's URL
 * opener.
 */
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>

#include "ArchiveFixture.h"
#include "CountingRetryPrompt.h"
#include "FixtureModIndex.h"
#include "GameInstanceFixture.h"
#include "MessageBoxAnswerer.h"
#include "ResourcesParsed.h"
#include "SettingsPagesFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "TogglesLanded.h"
#include "base/Installed.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/DataPackFolderModel.h"
#include "resources/ModFolderModel.h"
#include "resources/PixmapCache.h"
#include "resources/ResourceDownloadTask.h"
#include "resources/ResourcePackFolderModel.h"
#include "settings/Setting.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/ExportToModListDialog.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/framework/ModListView.h"
#include "ui/resourcedownload/ResourceDownloadFixture.h"
#include "ui/resourcedownload/ResourceKindDownloadDialog.h"
#include "ui/resourcepages/DataPackPage.h"
#include "ui/resourcepages/GlobalDataPackPage.h"
#include "ui/resourcepages/ModFolderPage.h"
#include "ui/resourcepages/ResourcePackPage.h"
#include "ui/widgets/WideBar.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
// Writes a jar with only a Fabric manifest. Each dependency becomes an entry that accepts any
// version: {"base"} gives "depends":{"base":"*"}, and an empty list gives "depends":{}. A failed
// QVERIFY in here marks the test as failed but returns from this helper only, so the caller runs
// on.
void writeFabricMod(const QString& path, const QString& id, const QStringList& depends = {})
{
    QStringList entries;
    for (const QString& dependency : depends)
        entries << QString("\"%1\":\"*\"").arg(dependency);
    // Both values go through one arg() call, which fills the places in a single pass; a percent
    // sign inside an id or dependency is not taken for a place marker.
    const QByteArray json = QString("{\"schemaVersion\":1,\"id\":\"%1\",\"version\":\"1\",\"depends\":{%2}}")
                                .arg(id, entries.join(','))
                                .toUtf8();
    QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file("fabric.mod.json", json)}));
}

// Writes a zip with nothing but a pack.mcmeta, enough for the folder model to list it as a
// resource pack.
void writeResourcePack(const QString& path)
{
    QVERIFY(ArchiveFixture::write(
        path, {ArchiveFixture::file("pack.mcmeta", "{\"pack\": {\"pack_format\": 15, \"description\": \"d\"}}")}));
}

// Selects the view rows whose file names are given.
void selectFiles(ExternalResourcesPage& page, ResourceFolderModel& model, const QStringList& names)
{
    // The selection is gathered first and applied in one call, so the page sees one change from
    // the old selection to the new one. A name that matches no row is skipped without an error.
    QItemSelection selection;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (names.contains(model.at(row).fileinfo().fileName())) {
            // The view shows the proxy's rows, which may be sorted or filtered differently from
            // the model's, so each index has to be mapped before it is selected.
            const QModelIndex index = page.proxyModel()->mapFromSource(model.index(row, 0));
            selection.select(index, index);
        }
    }
    // Rows widens the column 0 indexes to whole rows, and ClearAndSelect drops what an earlier
    // call had selected.
    page.treeView()->selectionModel()->select(selection,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Lists files and folders sorted by name, so that whole listings can be compared with a literal
// list. Folders are included because a resource can be a folder too; hidden entries are left out.
QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Stands in for the window around a page: it reports the page a test has put in selected, and
// counts how often it is asked to refresh.
class FakeContainer final : public BasePageContainer
{
public:
    bool selectPage(QString) override { return true; }
    BasePage* selectedPage() const override { return selected; }
    void refreshContainer() override { ++refreshes; }
    bool requestClose() override { return true; }
    // Not owned. A test that sets it has to declare the container before the page, so that the
    // page goes first.
    BasePage* selected = nullptr;
    int refreshes = 0;
};

// Takes over the opening of web and file URLs for as long as it lives and records them, so a test
// can check what would have been opened without starting a browser.
class UrlCatcher final : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        // The slot is given by name and called through the meta-object, so open() must remain a
        // slot that takes one QUrl.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // URL handlers are registered for the whole process, so they are removed here to keep later
    // tests from being affected.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};
}  // namespace

// A mods page whose download run the test starts itself.
class DownloadingModsPage final : public ModFolderPage
{
public:
    using ExternalResourcesPage::runDownloads;
    using ModFolderPage::ModFolderPage;
};

// Each test has a GameFixture and instance of its own, so no files or settings carry over between
// tests. Pages are created after the instance whose models they show, and are therefore destroyed
// before it.
class ResourcePagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerCountsInstalledAndSelected()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ResourcePackFolderModel* model = instance->resourcePackList();
        for (int i = 0; i < 10; ++i)
            writeResourcePack(model->dir().filePath(QString("p%1.zip").arg(i)));
        ResourcePackPage page(instance.get(), model);
        QStringList reports;
        // Set before the parse is awaited, so the counts that change as the files are read reach
        // the list. Only the last report is compared; how many came before it is left open.
        page.updateHeaderExtra = [&reports](const QString& id, const QString& text) { reports << id + text; };
        QVERIFY(resourcesParsed(*model));
        QCOMPARE(reports.last(), QString("resourcepacks (10 installed)"));
        // Selecting changes the same header text: the installed count stays at 10 and the selected
        // count is added to it.
        selectFiles(page, *model, {"p1.zip", "p2.zip", "p3.zip"});
        QCOMPARE(reports.last(), QString("resourcepacks (10 installed, 3 selected)"));
        QVERIFY(page.actionRemoveItem->isEnabled());
        // These packs carry no homepage, so the action stays disabled although rows are selected.
        // Removing needs only a selection.
        QVERIFY(!page.actionViewHomepage->isEnabled());
    }

    // "Disable" over a selection whose files went meanwhile tells in one box which of them kept their state.
    void aToggleThatDidNotLandSaysWhichOnce()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ResourcePackFolderModel* model = instance->resourcePackList();
        for (const char* name : {"p1.zip", "p2.zip", "p3.zip"})
            writeResourcePack(model->dir().filePath(name));
        ResourcePackPage page(instance.get(), model);
        QVERIFY(resourcesParsed(*model));
        selectFiles(page, *model, {"p1.zip", "p2.zip", "p3.zip"});
        // Two files vanish after the selection and without a rescan, so the model still has rows
        // for all three when the action runs.
        for (const char* name : {"p1.zip", "p3.zip"})
            QVERIFY(QFile::remove(model->dir().filePath(name)));
        page.actionDisableItem->trigger();
        // Waits until the renames have been tried; before that neither the folder nor the message
        // is final.
        QVERIFY(togglesLanded(*model));
        QCOMPARE(files(model->dir().absolutePath()), QStringList{"p2.zip.disabled"});
        QStringList shown;
        // Only visible boxes count, since a box that is hidden but not yet deleted would still be
        // found among the page's children.
        for (const QMessageBox* box : page.findChildren<QMessageBox*>()) {
            if (box->isVisible())
                shown << box->windowTitle() + ": " + box->text();
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith("Not enabled or disabled: 2 file(s) could not be enabled or disabled: "),
                 qPrintable(shown.first()));
        // The two names are looked for separately, so the order in which the failures are listed
        // doesn't matter. p2.zip was renamed and must not be mentioned.
        QVERIFY(shown.first().contains("p1.zip") && shown.first().contains("p3.zip"));
        QVERIFY(!shown.first().contains("p2.zip"));
        for (QMessageBox* box : page.findChildren<QMessageBox*>())
            box->close();
    }

    // A file the page's folder refuses, dropped twice, is told once in one box with the folder's reason.
    void aRefusedDropSaysWhyOnce()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ResourcePackFolderModel* model = instance->resourcePackList();
        writeResourcePack(model->dir().filePath("p.zip"));
        ResourcePackPage page(instance.get(), model);
        QMimeData data;
        // The URL points at the file that is already in the model's folder, so the drop would copy
        // p.zip onto itself and is refused.
        data.setUrls({QUrl::fromLocalFile(model->dir().filePath("p.zip"))});
        // Row and column -1 with an invalid parent mean a drop on the view as a whole, not on a
        // certain row.
        for (int drop = 0; drop < 2; ++drop)
            model->dropMimeData(&data, Qt::CopyAction, -1, -1, {});
        QStringList shown;
        for (const QMessageBox* box : page.findChildren<QMessageBox*>()) {
            if (box->isVisible())
                shown << box->windowTitle() + ": " + box->text();
        }
        // Comparing the full list checks two things at once: the wording, and that the second drop
        // did not open a second box.
        QCOMPARE(shown, QStringList{"Not added: p.zip is already in this folder."});
        for (QMessageBox* box : page.findChildren<QMessageBox*>())
            box->close();
    }

    void removalQuestions_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("firstText");
        // A single file is removed without a question. A single folder, or more than one item, has
        // to be confirmed.
        QTest::newRow("one file") << QStringList{"a.zip"} << false << QStringList{} << QString();
        QTest::newRow("one folder") << QStringList{"folder"} << false << QStringList{"Confirm Removal"}
                                    << "You are about to remove the folder \"folder\".\nThis may be permanent and it "
                                       "will be gone from the parent folder.\n\nAre you sure?";
        QTest::newRow("two files") << QStringList{"a.zip", "b.zip"} << false << QStringList{"Confirm Removal"}
                                   << "You are about to remove 2 items.\nThis may be permanent and they will be gone "
                                      "from the folder.\n\nAre you sure?";
        // A running game adds a second question after the first one, so both titles are expected
        // in this order.
        QTest::newRow("running game") << QStringList{"a.zip", "b.zip"} << true
                                      << QStringList{"Confirm Removal", "Confirm Delete"}
                                      << "You are about to remove 2 items.\nThis may be permanent and they will be "
                                         "gone from the folder.\n\nAre you sure?";
    }
    void removalQuestions()
    {
        QFETCH(QStringList, selected);
        QFETCH(bool, running);
        QFETCH(QStringList, titles);
        QFETCH(QString, firstText);
        GameFixture fixture;
        auto instance = fixture.open("one");
        ResourcePackFolderModel* model = instance->resourcePackList();
        const QString folder = model->dir().absolutePath();
        writeResourcePack(folder + "/a.zip");
        writeResourcePack(folder + "/b.zip");
        // A folder that holds a pack.mcmeta counts as a pack as well, which gives the "one folder"
        // row its entry.
        writeFile(folder + "/folder/pack.mcmeta", "{\"pack\": {\"pack_format\": 15}}");
        QVERIFY(resourcesParsed(*model));
        instance->setRunning(running);
        ResourcePackPage page(instance.get(), model);
        selectFiles(page, *model, selected);
        {
            // Two answers are queued whichever row runs. The compared titles tell how many
            // questions were really asked: none, one or two.
            MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes});
            // The key press is sent to the tree view itself, so the test also covers the way from
            // the Delete key to the removal.
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(page.treeView(), &del);
            QCOMPARE(answerer.titles(), titles);
            // The row without a question has no text to compare, and first() must not be called on
            // an empty list.
            if (!firstText.isEmpty())
                QCOMPARE(answerer.texts().first(), firstText);
        }
        // The files go on the pool.
        for (const QString& name : selected)
            QTRY_VERIFY2_WITH_TIMEOUT(!files(folder).contains(name), qPrintable(name), 10000);
        instance->setRunning(false);
    }

    void noAtTheQuestionKeepsEverything()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ResourcePackFolderModel* model = instance->resourcePackList();
        const QString folder = model->dir().absolutePath();
        writeResourcePack(folder + "/a.zip");
        writeResourcePack(folder + "/b.zip");
        QVERIFY(resourcesParsed(*model));
        ResourcePackPage page(instance.get(), model);
        // Two files are needed here, because a single file would be removed without asking and the
        // No would never be used.
        selectFiles(page, *model, {"a.zip", "b.zip"});
        MessageBoxAnswerer answerer({QMessageBox::No});
        page.removeItem();
        QCOMPARE(files(folder), QStringList({"a.zip", "b.zip"}));
    }

    void removingARequiredMod_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("dependantsDisabled");
        // The question is about the mods that need the removed one. Yes disables them and removes
        // the mod, No removes the mod and leaves them enabled, and Cancel stops the whole removal.
        QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << int(QMessageBox::No) << true << false;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    }
    void removingARequiredMod()
    {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        QFETCH(bool, dependantsDisabled);
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        const QString folder = model->dir().absolutePath();
        // Both other mods depend on base, which gives the "2 mods" in the expected question.
        writeFabricMod(folder + "/base.jar", "base");
        writeFabricMod(folder + "/one.jar", "one", {"base"});
        writeFabricMod(folder + "/two.jar", "two", {"base"});
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        selectFiles(page, *model, {"base.jar"});
        MessageBoxAnswerer answerer({QMessageBox::StandardButton(answer)});
        page.removeItem();
        // One title means that the single selected jar raised only the question about its
        // dependants and no removal question before it.
        QCOMPARE(answerer.titles(), QStringList{"Confirm Disable"});
        QCOMPARE(answerer.texts().first(),
                 QString("The mods you are trying to delete are required by 2 mods.\nDo you want to disable them?"));
        // Waits only where the file is meant to go. In the cancel row the folder is read straight
        // away.
        if (deleted)
            QTRY_VERIFY_WITH_TIMEOUT(!files(folder).contains("base.jar"), 10000);
        // One listing serves all the checks that follow. contains() compares whole names, so
        // "one.jar" does not match "one.jar.disabled" and the two states can be told apart.
        const QStringList now = files(folder);
        QCOMPARE(!now.contains("base.jar"), deleted);
        QCOMPARE(now.contains("one.jar.disabled") && now.contains("two.jar.disabled"), dependantsDisabled);
        QCOMPARE(now.contains("one.jar") && now.contains("two.jar"), !dependantsDisabled);
    }

    // The icon is read on the pool after the row was chosen; the info panel shows it once it lands.
    void theChosenModsIconReachesThePanel()
    {
        PixmapCache cache;
        // Makes the local cache the installed one while this scope lasts. The cache is declared
        // first so that it outlives the scope object.
        const Installed<PixmapCache>::Scope installed(&cache);
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::cyan);
        QByteArray png;
        // The image is encoded in memory; the buffer writes into png, which then becomes the jar's
        // i.png, the name the manifest gives as its icon.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
        QVERIFY(ArchiveFixture::write(
            model->dir().filePath("iconic.jar"),
            {ArchiveFixture::file("fabric.mod.json", R"({"schemaVersion":1,"id":"iconic","icon":"i.png"})"),
             ArchiveFixture::file("i.png", png)},
            "zip"));
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        // Sets the current row through the proxy, as a click would, and so makes the mod the one
        // the info panel describes.
        page.treeView()->setCurrentIndex(page.proxyModel()->mapFromSource(model->index(0, 0)));
        auto* label = page.findChild<QLabel*>("iconLabel");
        QVERIFY(label);
        // Either state is accepted at this point: the label may have no pixmap yet or may be
        // hidden. Both have to change once the icon has been read.
        QVERIFY(label->pixmap().isNull() || label->isHidden());
        // As the row's paint asks.
        QVERIFY(model->data(model->index(0, 1), Qt::DecorationRole).value<QPixmap>().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!label->isHidden() && !label->pixmap().isNull(), 10000);
        // The icon in the jar is 16 by 16, so this size shows that the panel scales it up.
        QCOMPARE(label->pixmap().size(), QSize(64, 64));
    }

    // The rows shift under the open question when an earlier file goes; the answer still acts on the mods
    // that were selected and asked about.
    void removalActsOnTheAskedModsAfterARescan()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        const QString folder = model->dir().absolutePath();
        // aaa.jar is there only to be deleted while the question is open, which moves the rows of
        // the other mods.
        writeFabricMod(folder + "/aaa.jar", "aaa");
        writeFabricMod(folder + "/base.jar", "base");
        writeFabricMod(folder + "/one.jar", "one", {"base"});
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        selectFiles(page, *model, {"base.jar"});
        ModalAnswerer answerer;
        // Waiting for the rescan can let the answerer call this step again while the box is still
        // open. The flag makes such a nested call return false instead of starting another rescan.
        bool rescanning = false;
        answerer.then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || rescanning)
                return false;
            rescanning = true;
            QFile::remove(folder + "/aaa.jar");
            // The click must come after the rescan has landed; otherwise the rows would not have
            // moved yet and the test would prove nothing.
            if (!resourcesParsed(*model))
                return false;
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        page.removeItem();
        QCOMPARE(answerer.remaining(), 0);
        // The test itself deleted aaa.jar, and Yes removes base.jar and disables one.jar, so one
        // file is left.
        QTRY_COMPARE_WITH_TIMEOUT(files(folder), QStringList{"one.jar.disabled"}, 10000);
    }

    // Each of the four questions about the selection acts, after a rescan that lands while it is open and shifts
    // the rows, on the mods it asked about and on no other.
    void everyQuestionActsOnWhatItAskedAfterARescan_data()
    {
        // aaa.jar is missing from each expected listing because the test deletes it while the
        // question is open.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::addColumn<QStringList>("recordsAfter");
        // The records belong to x, y and z. A row that removes or disables only base.jar has to
        // leave all three in place.
        const QStringList allRecords{"x.pw.toml", "y.pw.toml", "z.pw.toml"};
        QTest::newRow("remove") << "remove" << QStringList{"x.jar", "y.jar"} << "Confirm Removal"
                                << QStringList{"base.jar", "one.jar", "z.jar"} << QStringList{"z.pw.toml"};
        QTest::newRow("disable what needs the removed mod")
            << "remove" << QStringList{"base.jar"} << "Confirm Disable"
            << QStringList{"one.jar.disabled", "x.jar", "y.jar", "z.jar"} << allRecords;
        // Resetting drops the metadata records of x and y but keeps their jars, so the file
        // listing shows only the loss of aaa.jar.
        QTest::newRow("reset the metadata")
            << "reset" << QStringList{"x.jar", "y.jar"} << "Confirm Removal"
            << QStringList{"base.jar", "one.jar", "x.jar", "y.jar", "z.jar"} << QStringList{"z.pw.toml"};
        // The title is compared exactly, and this one is written with a small d, unlike the
        // question asked on removal.
        QTest::newRow("disable with what needs it")
            << "disable" << QStringList{"base.jar"} << "Confirm disable"
            << QStringList{"base.jar.disabled", "one.jar.disabled", "x.jar", "y.jar", "z.jar"} << allRecords;
    }
    void everyQuestionActsOnWhatItAskedAfterARescan()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, selected);
        QFETCH(QString, title);
        QFETCH(QStringList, filesAfter);
        QFETCH(QStringList, recordsAfter);
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        model->setPlatforms(&platforms);
        const QString folder = model->dir().absolutePath();
        writeFabricMod(folder + "/aaa.jar", "aaa");
        writeFabricMod(folder + "/base.jar", "base");
        writeFabricMod(folder + "/one.jar", "one", {"base"});
        // x, y and z get a jar and a metadata record each. aaa, base and one have a jar only, so
        // the record listing shows just what happened to the first three.
        for (const QString id : {"x", "y", "z"}) {
            writeFabricMod(folder + "/" + id + ".jar", id);
            QVERIFY(writeFixtureModIndex(model->indexDir(), modrinthFixtureRecord(id, QString(128, 'a'), {}, {}),
                                         platforms));
        }
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        // The folder model asks its own questions through the page once it is open.
        page.opened();
        selectFiles(page, *model, selected);
        ModalAnswerer answerer;
        // Holds the title for the later comparison and also guards against re-entry: once it is
        // filled, a nested call of the step returns false.
        QString asked;
        answerer.then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || !asked.isEmpty())
                return false;
            asked = box->windowTitle();
            QFile::remove(folder + "/aaa.jar");
            if (!resourcesParsed(*model))
                return false;
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        // Any action other than "remove" and "reset" counts as disabling, so a new kind of row
        // needs a branch of its own.
        if (action == "remove")
            page.removeItem();
        else if (action == "reset")
            page.actionResetItemMetadata->trigger();
        else
            page.disableItem();
        QCOMPARE(answerer.remaining(), 0);
        QCOMPARE(asked, title);
        // Whole listings are compared, so a mod that was changed by mistake fails the test just as
        // one that was left out does.
        QTRY_COMPARE_WITH_TIMEOUT(files(folder), filesAfter, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(model->indexDir()).entryList(QDir::Files, QDir::Name), recordsAfter, 10000);
        page.closed();
    }

    void viewHomepageOpensOnlyWebPages()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        const QString folder = model->dir().absolutePath();
        // Writes a mod whose manifest names a homepage, which writeFabricMod() cannot do.
        const auto withHomepage = [](const QString& path, const QString& id, const QString& homepage) {
            const QByteArray json = QString(
                                        "{\"schemaVersion\":1,\"id\":\"%1\",\"version\":\"1\",\"name\":\"<img "
                                        "src=x>\",\"contact\":{\"homepage\":\"%2\"}}")
                                        .arg(id, homepage)
                                        .toUtf8();
            QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file("fabric.mod.json", json)}));
        };
        withHomepage(folder + "/local.jar", "local", "file:///x");
        withHomepage(folder + "/web.jar", "web", "https://example.org/");
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        // Must exist before the first viewHomepage() call. It also catches the file scheme, so an
        // attempt to open the local page would be recorded and fail the check below.
        UrlCatcher urls;
        selectFiles(page, *model, {"local.jar"});
        // A homepage of any scheme enables the action here; the web-only rule takes effect when
        // the page is about to be opened.
        QVERIFY(page.actionViewHomepage->isEnabled());
        page.viewHomepage();
        QVERIFY(urls.opened.isEmpty());
        // In a mixed selection the file URL is passed over and the web page still opens.
        selectFiles(page, *model, {"local.jar", "web.jar"});
        page.viewHomepage();
        QCOMPARE(urls.opened, QList<QUrl>{QUrl("https://example.org/")});
    }

    void toolBarStateIsKeptPerKind()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        QString stored;
        {
            ModFolderPage page(instance.get(), instance->loaderModList());
            page.opened();
            page.toolBar()->setVisibilityState(QByteArray());
            QByteArray state = page.toolBar()->getVisibilityState();
            // The state begins with '1' by default. Changing that to '0' makes a state that can be
            // recognised after it has been stored and restored.
            QVERIFY(state.startsWith('1'));
            state[0] = '0';
            page.toolBar()->setVisibilityState(std::move(state));
            page.closed();
            // Read after closed(), by which time the state has been stored. The setting's name
            // ends in the kind, so other kinds of pages don't share it, and the value is base64
            // text that has to be decoded before the first character is checked.
            stored = fixture.globalSettings()->get("WideBarVisibility_mods").toString();
            QVERIFY(!stored.isEmpty());
            QVERIFY(QByteArray::fromBase64(stored.toUtf8()).startsWith('0'));
        }
        // The first page is gone by now, so the '0' can reach the new page only through the
        // settings.
        ModFolderPage later(instance.get(), instance->loaderModList());
        later.opened();
        QVERIFY(later.toolBar()->getVisibilityState().startsWith('0'));
        later.closed();
    }

    // Two conditions must hold together. The second row has Forge but too new a game, the third
    // the right game but no Forge, so each row breaks just one of them.
    void coreModsShowForOldForgeOnly_data()
    {
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QDateTime>("released");
        QTest::addColumn<bool>("forge");
        QTest::addColumn<bool>("shown");
        const QDateTime old = QDateTime::fromString("2013-04-25T15:45:00+00:00", Qt::ISODate);
        const QDateTime newer = QDateTime::fromString("2013-09-19T15:52:37+00:00", Qt::ISODate);
        QTest::newRow("Forge on 1.5.2") << "1.5.2" << old << true << true;
        QTest::newRow("Forge on 1.6.4") << "1.6.4" << newer << true << false;
        QTest::newRow("1.5.2 without Forge") << "1.5.2" << old << false << false;
    }
    void coreModsShowForOldForgeOnly()
    {
        QFETCH(QString, gameVersion);
        QFETCH(QDateTime, released);
        QFETCH(bool, forge);
        QFETCH(bool, shown);
        GameFixture fixture;
        auto instance = fixture.open("one");
        PackProfile* components = instance->getPackProfile();
        // Called before any component is appended, since the list of components is put together
        // here by hand.
        components->buildingFromScratch();
        auto game = GameFixture::gameVersion("net.minecraft.client.Minecraft", "", {});
        // The fixture's version object is overwritten with the row's version and release time, so
        // both agree for the game under test.
        game->version = gameVersion;
        game->releaseTime = released;
        components->appendComponent(makeShared<Component>(components, "net.minecraft", game));
        if (forge) {
            auto loader = std::make_shared<VersionFile>();
            // The component is added under the same uid that the version file carries. The row
            // without Forge leaves it out entirely.
            loader->uid = "net.minecraftforge";
            loader->name = "Forge";
            loader->version = "1";
            components->appendComponent(makeShared<Component>(components, "net.minecraftforge", loader));
        }
        CoreModFolderPage page(instance.get(), instance->coreModList());
        QCOMPARE(page.shouldDisplay(), shown);
    }

    // Whether the folder is there is told by the model's load, not looked up while the page list is built; the
    // list is refreshed when the answer changes, as when the next window's page asks again.
    void nilModsShowOnceTheirFolderExists()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        FakeContainer container;
        NilModFolderPage page(instance.get(), instance->nilModList());
        page.setParentContainer(&container);
        // Before the model's first load has finished nothing is known about the folder, and the
        // page counts as not shown.
        QVERIFY(!page.shouldDisplay());
        QTRY_VERIFY_WITH_TIMEOUT(!instance->nilModList()->isUpdating(), 10000);
        QVERIFY(!page.shouldDisplay());
        // Loading must not create the folder; otherwise the page would show up for each instance.
        QVERIFY(!QFileInfo::exists(instance->nilModsDir()));
        // The answer was "no" before the load and is "no" after it, so the container has no reason
        // to rebuild its list.
        QCOMPARE(container.refreshes, 0);
        QVERIFY(QDir().mkpath(instance->nilModsDir()));
        // Creating the folder alone tells the model nothing. Opening a second page over the same
        // model makes it look again, and the first page learns of the change through that model.
        NilModFolderPage next(instance.get(), instance->nilModList());
        QTRY_VERIFY_WITH_TIMEOUT(page.shouldDisplay(), 10000);
        QVERIFY(next.shouldDisplay());
        // The answer changed once, and only the first page has a container, so one refresh is
        // expected.
        QCOMPARE(container.refreshes, 1);
    }

    // The download opens the kind's dialog over the page's folder; a rejected one runs nothing and goes.
    void downloadOpensTheKindsDialog()
    {
        ResourceDownloadFixture downloads;
        QVERIFY(downloads.started());
        GameFixture fixture;
        auto instance = fixture.open("one");
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        // The same services are given to the first page and withheld from the second, which lets
        // the test compare a page that can download with one that can't.
        const ResourceDownloadServices services{&downloads.settings(), &downloads.net(), nullptr, 0, &platforms};
        ResourcePackPage page(instance.get(), instance->resourcePackList(), &services);
        ResourcePackPage offline(instance.get(), instance->resourcePackList());
        // Looks for a button with the given text on the tool bar. Entries whose widget is not a
        // button, such as separators, give null in the cast and are passed over.
        const auto onBar = [](ExternalResourcesPage& shown, const QString& text) {
            const QList<QAction*> entries = shown.toolBar()->actions();
            return std::any_of(entries.cbegin(), entries.cend(), [&](QAction* entry) {
                auto* button = qobject_cast<QAbstractButton*>(shown.toolBar()->widgetForAction(entry));
                return button && button->text() == text;
            });
        };
        QVERIFY(onBar(page, "Download Packs"));
        QVERIFY(onBar(page, "Change Version"));
        QVERIFY(!onBar(offline, "Download Packs"));
        // Resetting metadata stays on the bar even without the download services.
        QVERIFY(onBar(offline, "Reset Update Metadata"));
        QVERIFY(page.actionDownloadItem->isEnabled());
        QCOMPARE(page.actionDownloadItem->text(), QString("Download Packs"));

        // Created before the dialog opens, so that any rescan from then on would be counted.
        QSignalSpy rescans(instance->resourcePackList(), &ResourceFolderModel::updateFinished);
        page.actionDownloadItem->trigger();
        auto* dialog = page.findChild<ResourceDownload::ResourcePackDownloadDialog*>();
        QVERIFY(dialog);
        // Each kind's dialog is its own class: the pack dialog is no mod dialog.
        QVERIFY(!page.findChild<ResourceDownload::ModDownloadDialog*>());
        QVERIFY(!qobject_cast<ResourceDownload::TexturePackDownloadDialog*>(dialog));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
        // A QPointer turns null when its object is deleted, which lets the test see that the
        // rejected dialog is really gone and not merely hidden.
        QPointer<QObject> guard(dialog);
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 2000);
        // A rejected dialog has downloaded nothing, so the folder must not have been scanned
        // again.
        QCOMPARE(rescans.size(), 0);
    }

    void modDownloadWantsALoader()
    {
        ResourceDownloadFixture downloads;
        QVERIFY(downloads.started());
        GameFixture fixture;
        auto instance = fixture.open("one");
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        const ResourceDownloadServices services{&downloads.settings(), &downloads.net(), nullptr, 0, &platforms};
        ModFolderPage page(instance.get(), instance->loaderModList(), &services);
        // The fixture's instance has no mod loader, so the page asks before it opens the download
        // dialog. No ends it there, and the search for the dialog below finds nothing.
        MessageBoxAnswerer answerer({QMessageBox::No});
        page.downloadMods();
        QCOMPARE(answerer.titles(), QStringList{"Missing Mod Loader"});
        QVERIFY(!page.findChild<ResourceDownload::ModDownloadDialog*>());
    }

    // Export with nothing selected lists every mod, by name with upper-case letters first.
    void exportListsModsByName()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        const QString folder = model->dir().absolutePath();
        const auto named = [](const QString& path, const QString& id, const QString& name) {
            const QByteArray json =
                QString("{\"schemaVersion\":1,\"id\":\"%1\",\"version\":\"1\",\"name\":\"%2\"}").arg(id, name).toUtf8();
            QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file("fabric.mod.json", json)}));
        };
        // File order and an order that ignores case would both put alpha first. Only a
        // case-sensitive order by name puts Zeta first, because 'Z' comes before 'a' in character
        // codes.
        named(folder + "/a.jar", "alpha", "alpha");
        named(folder + "/z.jar", "zeta", "Zeta");
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        QVERIFY(page.actionExportMetadata->isEnabled());
        QString shown;
        ModalAnswerer answerer;
        answerer.then([&shown](QWidget* modal) {
            auto* dialog = qobject_cast<ExportToModListDialog*>(modal);
            if (!dialog)
                return false;
            auto* text = dialog->findChild<QPlainTextEdit*>("finalText");
            shown = text ? text->toPlainText() : QString();
            dialog->reject();
            return true;
        });
        page.exportModMetadata();
        QCOMPARE(answerer.remaining(), 0);
        // Without the first condition a missing Zeta would pass, since its index of -1 is less
        // than alpha's. A missing alpha fails the second condition.
        QVERIFY2(shown.indexOf("Zeta") >= 0 && shown.indexOf("Zeta") < shown.indexOf("alpha"), qPrintable(shown));
    }

    // The folder reloads under the open dialog and lets its mods go; the dialog still renders what it showed.
    void exportKeepsItsModsWhenTheFolderChanges()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        ModFolderModel* model = instance->loaderModList();
        const QString folder = model->dir().absolutePath();
        writeFabricMod(folder + "/a.jar", "alpha");
        QVERIFY(resourcesParsed(*model));
        ModFolderPage page(instance.get(), model);
        QString shown;
        // Keeps a nested call of the step from starting a second reload while the first is being
        // waited for.
        bool reloading = false;
        ModalAnswerer answerer;
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<ExportToModListDialog*>(modal);
            if (!dialog || reloading)
                return false;
            reloading = true;
            QFile::remove(folder + "/a.jar");
            // An empty model proves that the folder has let the mod go before the dialog is made
            // to render again.
            if (!resourcesParsed(*model) || model->rowCount() != 0)
                return false;
            // Objects released with deleteLater() would otherwise live on until control returns to
            // an outer event loop. Deleting them now means the dialog can only use what it has
            // kept alive itself.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Switching to the custom format and setting a template forces new output after the
            // reload. The manifest has no name, so {name} becomes the id and the result is
            // "[alpha]".
            dialog->findChild<QComboBox*>("formatComboBox")->setCurrentIndex(ExportToModList::Custom);
            dialog->findChild<QTextEdit*>("templateText")->setPlainText("[{name}]");
            shown = dialog->findChild<QPlainTextEdit*>("finalText")->toPlainText();
            dialog->reject();
            return true;
        });
        page.exportModMetadata();
        QCOMPARE(answerer.remaining(), 0);
        // Trimmed so that line ends around the rendered entry don't matter.
        QCOMPARE(shown.trimmed(), "[alpha]");
    }

    void updateRefusals_data()
    {
        QTest::addColumn<bool>("metadataDisabled");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("metadata disabled") << true << QStringList{"Error"};
        QTest::newRow("game running, No") << false << QStringList{"Confirm Update"};
    }
    void updateRefusals()
    {
        QFETCH(bool, metadataDisabled);
        QFETCH(QStringList, titles);
        ResourceDownloadFixture downloads;
        QVERIFY(downloads.started());
        GameFixture fixture;
        auto instance = fixture.open("one");
        // Set before the page is created. The running state below is its opposite, so each row has
        // exactly one reason to be refused.
        fixture.globalSettings()->getOrRegisterSetting("ModMetadataDisabled", false)->set(metadataDisabled);
        ResourcePackFolderModel* model = instance->resourcePackList();
        writeResourcePack(model->dir().filePath("a.zip"));
        QVERIFY(resourcesParsed(*model));
        instance->setRunning(!metadataDisabled);
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        const ResourceDownloadServices services{&downloads.settings(), &downloads.net(), nullptr, 0, &platforms};
        ResourcePackPage page(instance.get(), model, &services);
        // The action is enabled in both rows; the refusal comes only when the update is started.
        QVERIFY(page.actionUpdateItem->isEnabled());
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::No});
        page.updateResourcePacks();
        QCOMPARE(answerer.titles(), titles);
        if (metadataDisabled)
            QCOMPARE(answerer.texts().first(),
                     QString("Resource pack updates are unavailable when metadata is disabled!"));
        // Neither refusal may get as far as the update dialog, which is looked up by its object
        // name.
        QVERIFY(!page.findChild<QDialog*>("ResourceUpdateDialog"));
        instance->setRunning(false);
    }

    // A run whose downloads fail is told once: by the question whether to try again, or else by one box that
    // names each mod and its host in the player's words, without Qt's text or the addresses.
    void aFailedDownloadRunIsToldOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("happened");
        // The two statuses have to give different explanations: 503 is a server that may recover,
        // 400 a request it won't accept.
        QTest::newRow("busy") << 503 << false << "127.0.0.1 is busy or having trouble; try again later.";
        QTest::newRow("a bad request") << 400 << false << "127.0.0.1 refused the request.";
        // With a prompt in place the test ends before the text is compared, so these rows need no
        // expected wording.
        QTest::newRow("busy, retry declined") << 503 << true << "";
        QTest::newRow("a bad request, retry declined") << 400 << true << "";
    }
    void aFailedDownloadRunIsToldOnce()
    {
        QFETCH(int, status);
        QFETCH(bool, asked);
        QFETCH(QString, happened);
        ResourceDownloadFixture downloads;
        QVERIFY(downloads.started());
        CountingRetryPrompt prompt;
        // Without a prompt the run reports its failures itself. With one, the prompt's question is
        // the only thing the player is told.
        if (asked)
            downloads.net().prompt = &prompt;
        GameFixture fixture;
        auto instance = fixture.open("one");
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        const ResourceDownloadServices services{&downloads.settings(), &downloads.net(), nullptr, 0, &platforms};
        DownloadingModsPage page(instance.get(), instance->loaderModList(), &services);
        QList<Task::Ptr> tasks;
        for (const QString& name : {"Sodium", "Lithium"}) {
            // Each name gives a full set of matching values: "Sodium" becomes project id and slug
            // "sodium", file "sodium.jar" and path "/files/sodium.jar".
            auto pack = std::make_shared<ModPlatform::IndexedPack>();
            pack->projectId = name.toLower();
            pack->name = name;
            pack->slug = name.toLower();
            ModPlatform::IndexedVersion version;
            version.fileName = name.toLower() + ".jar";
            version.downloadUrl = downloads.server().url("/files/" + version.fileName).toString();
            // The route is set before the run starts, so the server answers with the row's status
            // and an HTML body that must not be taken for a mod.
            downloads.server().route("GET", "/files/" + version.fileName,
                                     LoopbackHttpServer::Response::withStatus(status, "<html>no</html>"));
            tasks.append(
                makeShared<ResourceDownloadTask>(downloads.net(), pack, version, instance->loaderModList(), false));
        }
        // The results are checked right after this call without waiting, so the run has to be over
        // when it returns.
        page.runDownloads("Mods", tasks);
        // One question for each of the two failed downloads. After a declined retry no box
        // follows, so the player isn't told twice.
        QCOMPARE(prompt.asked, asked ? 2 : 0);
        const auto boxes = page.findChildren<QMessageBox*>();
        QCOMPARE(boxes.size(), asked ? 0 : 1);
        // There is no box in these rows, and first() below needs one.
        if (asked)
            return;
        const QString text = boxes.first()->text();
        QVERIFY2(text.contains("Could not download Sodium: " + happened), qPrintable(text));
        QVERIFY2(text.contains("Could not download Lithium: " + happened), qPrintable(text));
        // The path is part of the download address, so its absence shows that the address was kept
        // out of the message.
        QVERIFY2(!text.contains("/files/"), qPrintable(text));
    }

    void verifyDependenciesFollowsItsSetting()
    {
        ResourceDownloadFixture downloads;
        QVERIFY(downloads.started());
        GameFixture fixture;
        auto instance = fixture.open("one");
        const SettingPtr disabled = fixture.globalSettings()->getOrRegisterSetting("ModDependenciesDisabled", false);
        // Set before the page is built, so the first check covers the state at creation. The
        // change to false further down happens while the page is open and must show at once.
        disabled->set(true);
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        const ResourceDownloadServices services{&downloads.settings(), &downloads.net(), nullptr, 0, &platforms};
        ModFolderPage page(instance.get(), instance->loaderModList(), &services);
        QVERIFY(!page.actionVerifyItemDependencies->isVisible());
        disabled->set(false);
        QVERIFY(page.actionVerifyItemDependencies->isVisible());
        // The entry belongs to the update button's menu. The setting changes its visibility while
        // it stays in the menu.
        QVERIFY(page.actionUpdateItem->menu()->actions().contains(page.actionVerifyItemDependencies));
        QVERIFY(page.actionUpdateItem->menu()->actions().contains(page.actionResetItemMetadata));
    }

    void listViewStretchesTheTitledColumn()
    {
        // The titled column is first in this model and second in the next one. The stretch has to
        // follow the title and not the position.
        QStandardItemModel titled(1, 3);
        titled.setHorizontalHeaderLabels({"Name", "B", "C"});
        ModListView view;
        view.setModel(&titled);
        QCOMPARE(view.header()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(view.header()->sectionResizeMode(1), QHeaderView::Interactive);
        QStandardItemModel untitled(1, 3);
        untitled.setHorizontalHeaderLabels({"", "Name", "C"});
        // The same view gets the second model, so column 0 must also lose the stretch it was given
        // before.
        view.setModel(&untitled);
        QCOMPARE(view.header()->sectionResizeMode(0), QHeaderView::Interactive);
        QCOMPARE(view.header()->sectionResizeMode(1), QHeaderView::Stretch);
    }

    void globalDataPacksFollowTheSetting()
    {
        GameFixture fixture;
        auto instance = fixture.open("one");
        FakeContainer container;
        auto page = std::make_unique<GlobalDataPackPage>(instance.get());
        page->setParentContainer(&container);
        // While the setting is off there is no inner page, yet the outer page must still answer
        // calls: it stays hidden, has an empty name and lets apply() succeed.
        QVERIFY(!page->innerPage());
        QVERIFY(!page->shouldDisplay());
        QVERIFY(page->displayName().isEmpty());
        QVERIFY(page->apply());
        // Makes the container report this page as the selected one while its inner page is created
        // and dropped.
        container.selected = page.get();
        instance->settings()->set("GlobalDataPacksEnabled", true);
        QVERIFY(page->innerPage());
        QCOMPARE(container.refreshes, 1);
        QCOMPARE(page->displayName(), QString("Data Packs"));
        QCOMPARE(page->id(), QString("datapacks"));
        QStringList reports;
        // Set on the outer page after the inner one was created, so the report checked below has
        // to be passed on from the inside.
        page->updateHeaderExtra = [&reports](const QString& id, const QString& text) { reports << id + text; };
        QVERIFY(resourcesParsed(*instance->dataPackList()));
        QCOMPARE(reports.last(), QString("datapacks (0 installed)"));
        // A new folder gives a new page over the instance's new model.
        instance->settings()->set("GlobalDataPacksPath", "elsewhere");
        QVERIFY(page->innerPage());
        // Goes through the view's own model, which shows that the new inner page has one and that
        // it starts out empty for the new folder.
        QCOMPARE(page->innerPage()->findChild<ModListView*>()->model()->rowCount(), 0);
        instance->settings()->set("GlobalDataPacksEnabled", false);
        QVERIFY(!page->innerPage());
        // Switching on gave the first refresh and switching off the second, so the change of
        // folder in between caused none.
        QCOMPARE(container.refreshes, 2);
        QVERIFY(!page->shouldDisplay());
        // Runs pending deferred deletions now, while the instance and the container still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QUILL_TEST(ResourcePagesTest)
#include "ResourcePagesTest.moc"
