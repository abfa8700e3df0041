#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "InstanceFixture.h"
#include "NetTestFixture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/IconList.h"
#include "meta/MetaContext.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"
#include "modpacks/ftbapp/FTBAppListModel.h"
#include "settings/SettingsObject.h"
#include "ui/creationpages/import_ftb/ImportFTBPage.h"
#include "ui/framework/PageContainer.h"
#include "ui/newinstance/NewInstanceDialog.h"

namespace {
QByteArray ftbImportImage(const char* format)
{
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

// The FTB App import page of the new-instance dialog: which instance it suggests, under which icon.
class ImportFTBPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<ScopedEnvironment> m_env;
    std::unique_ptr<NetTestFixture> m_net;
    std::unique_ptr<InstanceFixture> m_data;
    std::unique_ptr<Meta::Context> m_metadata;
    std::unique_ptr<QTemporaryDir> m_iconsDir;
    std::unique_ptr<IconList> m_icons;
    std::unique_ptr<NewInstanceDialog> m_dialog;

    QString instanceFolder() const { return m_home->filePath("ftb/instances/one"); }
    FTBImportAPP::ImportFTBPage* page() const
    {
        return dynamic_cast<FTBImportAPP::ImportFTBPage*>(m_dialog->container()->getPage("import_ftb"));
    }
    void openDialog()
    {
        SettingsObject* settings = m_data->globalSettings();
        m_dialog = std::make_unique<NewInstanceDialog>(
            InstanceDialogServices{nullptr, m_icons.get(), settings},
            NewInstancePages::standard(0, *m_net->context(), *m_metadata, nullptr, nullptr, settings), QString());
    }
    bool openAndSelect()
    {
        m_dialog->container()->selectPage("import_ftb");
        auto* view = page()->findChild<QTreeView*>("modpackList");
        if (view->model()->rowCount() < 1)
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
        writeFile(m_home->filePath(".ftba/storage/settings.json"),
                  QJsonDocument(QJsonObject{{"instanceLocation", m_home->filePath("ftb/instances")}}).toJson());
        writeFile(instanceFolder() + "/instance.json", QJsonDocument(QJsonObject{{"uuid", "u"},
                                                                                 {"id", 7},
                                                                                 {"versionId", 2},
                                                                                 {"name", "a/b"},
                                                                                 {"version", "1"},
                                                                                 {"mcVersion", "1.20.1"},
                                                                                 {"totalPlayTime", 0},
                                                                                 {"modLoader", ""}})
                                                           .toJson());
        m_net = std::make_unique<NetTestFixture>();
        m_data = std::make_unique<InstanceFixture>();
        SettingsObject* settings = m_data->globalSettings();
        settings->registerSetting("NewInstanceGeometry", "");
        FTBImportAPP::instancesPathSetting.registerOn(*settings);
        m_metadata = std::make_unique<Meta::Context>(*m_net->context());
        m_icons = std::make_unique<IconList>(IconList::builtInFolders(), m_iconsDir->filePath("icons"));
    }
    void cleanup()
    {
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
        QTest::newRow("the FTB App's logo")
            << ".ftbapp/logo" << QByteArray(1, 0) + ftbImportImage("PNG") << "ftb_a-b_7";
        QTest::newRow("no picture") << QString() << QByteArray() << "default";
    }
    void theSelectedInstanceIsSuggestedWithItsPicture()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, iconKey);
        if (!file.isEmpty())
            writeFile(instanceFolder() + '/' + file, bytes);
        openDialog();
        QVERIFY(openAndSelect());
        QCOMPARE(m_dialog->instName(), QString("a/b"));
        m_dialog->accept();
        QCOMPARE(m_dialog->iconKey(), iconKey);
        if (iconKey != "default")
            QVERIFY(QFile::exists(m_iconsDir->filePath("icons/ftb_a-b_7.jpg")));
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
        QCOMPARE(view->model()->rowCount(), 1);
        writeFile(m_home->filePath("ftb/instances/two/instance.json"), readFile(instanceFolder() + "/instance.json"));
        m_dialog->container()->selectPage("import");
        m_dialog->container()->selectPage("import_ftb");
        QCOMPARE(view->model()->rowCount(), 1);
        // A folder choice always rescans.
        page()->listModel()->setPath(m_home->filePath("ftb/instances"));
        QCOMPARE(view->model()->rowCount(), 2);
    }
};

QUILL_TEST(ImportFTBPageTest)
#include "ImportFTBPageTest.moc"
