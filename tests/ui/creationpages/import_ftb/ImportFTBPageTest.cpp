/*
 * Drives the dialog's "import_ftb" page against a throwaway home folder laid out like that of the
 * FTB App. init() builds the environment, settings, metadata and icon list but no dialog: each
 * test first writes the instance folders it needs and then calls openDialog(), because selecting
 * the page starts the scan. Scans and icon writes run on the shared thread pool, so results are
 * awaited with a timeout, and a check that nothing happened first lets the pool settle through
 * ftbScansSettled(). cleanup() then takes everything down in reverse order.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>

#include "InstanceFixture.h"
#include "NetTestFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "instances/IconList.h"
#include "meta/MetaContext.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"
#include "modpacks/ftbapp/FTBAppListModel.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "ui/creationpages/import_ftb/ImportFTBPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

namespace {
QByteArray ftbImportImage(const char* format, QSize size = QSize(5, 5))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer is not opened beforehand: QImage::save opens a closed device for writing itself.
    image.save(&buffer, format);
    return bytes;
}

// Only name and id differ between the instances made here; the uuid and versionId are the same for
// all, so tests tell the rows apart by name.
QByteArray ftbInstanceJson(const QString& name, int id)
{
    return QJsonDocument(QJsonObject{{"uuid", "u"},
                                     {"id", id},
                                     {"versionId", 2},
                                     {"name", name},
                                     {"version", "1"},
                                     {"mcVersion", "1.20.1"},
                                     {"totalPlayTime", 0},
                                     {"modLoader", ""}})
        .toJson();
}

// Lets every scan asked for so far land or be dropped: the pool's runs, then their queued hand-backs.
bool ftbScansSettled()
{
    // The order matters: a run that ended after the events were processed would leave its result
    // queued and the caller would look at old rows. On a timeout the events are still processed,
    // but the result is false.
    const bool done = Platform::workPool()->waitForDone(10000);
    QCoreApplication::processEvents();
    return done;
}
}  // namespace

// The FTB App import page of the new-instance dialog: which instance it suggests, under which icon.
class ImportFTBPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
    // Points HOME and TMPDIR into m_home and m_temp, so it is made after them and goes before
    // them.
    std::unique_ptr<ScopedEnvironment> m_env;
    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    std::unique_ptr<QTemporaryDir> m_iconsDir;
    std::unique_ptr<IconList> m_icons;
    // Built on raw pointers and references to the icon list, settings, net context and metadata
    // above. Declared last, it is also destroyed first should cleanup() not have run.
    std::unique_ptr<NewInstanceDialog> m_dialog;

    QString instanceFolder() const { return m_home->filePath("ftb/instances/one"); }
    FTBImportAPP::ImportFTBPage* page() const
    {
        // Null when the page found under this id is of another type. A dialog must be open.
        return dynamic_cast<FTBImportAPP::ImportFTBPage*>(m_dialog->container()->getPage("import_ftb"));
    }
    // Kept out of init() so that a test can still change the instance folder before the page reads
    // it.
    void openDialog()
    {
        SettingsObject* settings = m_data->globalSettings();
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, m_icons.get(), settings},
            NewInstancePages::standard(0, *m_net->context(), *m_metadata, nullptr, nullptr, settings), QString());
    }
    // Returns false if no row arrives within 10 seconds. Row 0 is the wanted instance because
    // init() leaves a single one on disk.
    bool openAndSelect()
    {
        m_dialog->container()->selectPage("import_ftb");
        auto* view = page()->findChild<QTreeView*>("modpackList");
        // The folders are read on the pool.
        if (!QTest::qWaitFor([view] { return view->model()->rowCount() > 0; }, 10000))
            return false;
        view->setCurrentIndex(view->model()->index(0, 0));
        return true;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_temp = std::make_unique<QTemporaryDir>();
        m_iconsDir = std::make_unique<QTemporaryDir>();
        m_env = std::make_unique<ScopedEnvironment>(std::initializer_list<std::pair<const char*, QByteArray>>{
            {"HOME", m_home->path().toLocal8Bit()}, {"TMPDIR", m_temp->path().toLocal8Bit()}});
        // The app's own settings file names the instances folder, which lets the page find the
        // instance without a folder being chosen.
        writeFile(m_home->filePath(".ftba/storage/settings.json"),
                  QJsonDocument(QJsonObject{{"instanceLocation", m_home->filePath("ftb/instances")}}).toJson());
        // The slash in the name is deliberate, as it cannot stand in a file name: "a/b" with id 7
        // must give the icon key "ftb_a-b_7".
        writeFile(instanceFolder() + "/instance.json", ftbInstanceJson("a/b", 7));
        m_net = std::make_unique<NetTestFixture>();
        m_data = std::make_unique<InstanceFixture>();
        SettingsObject* settings = m_data->globalSettings();
        // Both settings are registered before any dialog exists, as openDialog() hands this
        // settings object to the dialog and its pages.
        settings->registerSetting("NewInstanceGeometry", "");
        FTBImportAPP::instancesPathSetting.registerOn(*settings);
        m_metadata = std::make_unique<Meta::Context>(*m_net->context());
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_iconsDir->filePath("icons"));
    }
    void cleanup()
    {
        // The dialog goes first because it still points at the objects reset after it; the
        // environment is restored before the folders it names are deleted.
        m_dialog.reset();
        m_icons.reset();
        m_metadata.reset();
        m_data.reset();
        m_net.reset();
        m_env.reset();
        m_iconsDir.reset();
        m_temp.reset();
        m_home.reset();
    }

    void theSelectedInstanceIsSuggestedWithItsPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("iconKey");
        QTest::newRow("folder.jpg") << "folder.jpg" << ftbImportImage("JPG") << "ftb_a-b_7";
        // One zero byte stands in front of the PNG data in this file, and the picture has to be
        // found all the same.
        QTest::newRow("the FTB App's logo")
            << ".ftbapp/logo" << QByteArray(1, 0) + ftbImportImage("PNG") << "ftb_a-b_7";
        // Both sides must come down to at most 128: 1024x512 shrinks by 8 to 128x64.
        QTest::newRow("a large picture is kept at icon size")
            << "folder.jpg" << ftbImportImage("JPG", QSize(1024, 512)) << "ftb_a-b_7";
        QTest::newRow("no picture") << QString() << QByteArray() << "default";
    }
    void theSelectedInstanceIsSuggestedWithItsPicture()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, iconKey);
        // Written before the dialog opens, since the pictures are read in the same scan as the
        // rows.
        if (!file.isEmpty())
            writeFile(instanceFolder() + '/' + file, bytes);
        openDialog();
        QVERIFY(openAndSelect());
        QCOMPARE(m_dialog->instName(), QString("a/b"));
        m_dialog->accept();
        QCOMPARE(m_dialog->iconKey(), iconKey);
        // Written on the pool once the player accepted.
        const QString installed = m_iconsDir->filePath("icons/ftb_a-b_7.png");
        if (iconKey != "default") {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installed), 10000);
            const QImage icon(installed, "PNG");
            QVERIFY(!icon.isNull());
            QVERIFY2(icon.width() <= 128 && icon.height() <= 128, qPrintable(QString::number(icon.width())));
            // Compared by name, which is the #rrggbb form, so an alpha channel in the written PNG
            // plays no part.
            QCOMPARE(QColor(icon.pixel(0, 0)).name(), QColor(Qt::yellow).name());
        } else {
            // A missing file proves something only when no pool run is left that could still write
            // it.
            QVERIFY(ftbScansSettled());
            QVERIFY(!QFile::exists(installed));
        }
        // The extracted task belongs to the caller, hence the unique_ptr.
        std::unique_ptr<InstanceTask> task(m_dialog->extractTask());
        auto* import = dynamic_cast<FTBImportAPP::PackInstallTask*>(task.get());
        QVERIFY(import);
        QCOMPARE(import->pack().path, instanceFolder());
    }

    void theFoldersAreScannedOnFirstOpeningOnly()
    {
        openDialog();
        m_dialog->container()->selectPage("import_ftb");
        auto* view = page()->findChild<QTreeView*>("modpackList");
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 1, 10000);
        // A copy of the first instance, with the same name and id, so only its folder makes it a
        // second row.
        writeFile(m_home->filePath("ftb/instances/two/instance.json"), readFile(instanceFolder() + "/instance.json"));
        m_dialog->container()->selectPage("import");
        m_dialog->container()->selectPage("import_ftb");
        // Without this a second scan could still be under way and the old count of 1 would pass by
        // luck.
        QVERIFY(ftbScansSettled());
        QCOMPARE(view->model()->rowCount(), 1);
        // A folder choice always rescans.
        page()->listModel()->setPath(m_home->filePath("ftb/instances"));
        // The chosen folder is also the app's own one. The count is 2 and not 4, so a folder
        // reached both ways is listed once.
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 2, 10000);
    }

    // The pictures come with the rows, decoded at icon size off the window's thread; a folder whose
    // instance.json is broken is no instance and shows no row.
    void theRowsArriveWithTheirPictures()
    {
        writeFile(instanceFolder() + "/folder.jpg", ftbImportImage("JPG", QSize(600, 300)));
        const QString instances = m_home->filePath("ftb/instances/");
        writeFile(instances + "logo/instance.json", ftbInstanceJson("logo", 8));
        writeFile(instances + "logo/.ftbapp/logo", QByteArray(1, 0) + ftbImportImage("PNG"));
        writeFile(instances + "plain/instance.json", ftbInstanceJson("plain", 9));
        writeFile(instances + "broken/instance.json", "{");
        // The picture here is a good one, so only the broken JSON can be the reason for the
        // missing row.
        writeFile(instances + "broken/folder.jpg", ftbImportImage("JPG"));
        openDialog();
        m_dialog->show();
        m_dialog->container()->selectPage("import_ftb");
        FTBImportAPP::ListModel* model = page()->listModel();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, 10000);
        // Keyed by name, so the order of the rows does not matter.
        QMap<QString, QSize> pictures;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            pictures.insert(index.data(Qt::DisplayRole).toString(), icon.availableSizes().value(0));
        }
        // 600x300 is scaled to fit 128, giving 128x64; 5x5 is not enlarged; without a picture
        // availableSizes() is empty and value(0) gives an invalid QSize.
        const QMap<QString, QSize> expected{{"a/b", QSize(128, 64)}, {"logo", QSize(5, 5)}, {"plain", QSize()}};
        QCOMPARE(pictures, expected);
        // Painting the rows reads nothing.
        auto* view = page()->findChild<QTreeView*>("modpackList");
        view->viewport()->repaint();
    }

    // While a folder is read the rows shown stay; of two folder choices in a row only the later one lands,
    // whichever scan ends last.
    void theLastFolderChoiceWins()
    {
        const QString first = m_home->filePath("first");
        const QString second = m_home->filePath("second");
        // Forty instances against one make the first scan the longer, so it would tend to end last
        // if both ran.
        for (int i = 0; i < 40; ++i)
            writeFile(QString("%1/%2/instance.json").arg(first).arg(i), ftbInstanceJson(QString("first %1").arg(i), i));
        writeFile(second + "/only/instance.json", ftbInstanceJson("second", 1));
        openDialog();
        m_dialog->container()->selectPage("import_ftb");
        FTBImportAPP::ListModel* model = page()->listModel();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, 10000);
        // Attached after the opening scan has landed, so it counts only what the two choices below
        // cause.
        QSignalSpy scans(model, &FTBImportAPP::ListModel::scanned);
        {
            // While the blocker lives no scan can run, so both choices are pending together and
            // the old row must still be shown. Leaving the block frees the pool.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            model->setPath(first);
            model->setPath(second);
            QCoreApplication::processEvents();
            QCOMPARE(model->rowCount(), 1);
            QCOMPARE(model->index(0).data(Qt::DisplayRole).toString(), QString("a/b"));
        }
        QVERIFY(ftbScansSettled());
        // Two choices but one signal: the scan that was overtaken is dropped without being
        // announced.
        QCOMPARE(scans.size(), 1);
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row).data(Qt::DisplayRole).toString());
        // The FTB App's own folder follows the chosen one.
        QCOMPARE(names, QStringList({"second", "a/b"}));
    }
};

QUILL_TEST(ImportFTBPageTest)
#include "ImportFTBPageTest.moc"
