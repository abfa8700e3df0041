/*
 * Drops files on a MainWindow through processURLs() and checks which instance folder each one
 * reaches, or which dialog or message box answers instead. The tests share one path: build the
 * services and a host, open the window over them, write a file to a temporary folder, queue an
 * answer for the modal dialog, send the URL, then wait for the importer's handled signal. The
 * answer has to be queued before the URLs are sent, because the dialog opens while the import
 * runs. Copies may land after handled, so a test that expects one polls the disk, while a test
 * that expects none looks once.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "GameServicesFixture.h"
#include "SettingsPagesFixture.h"
#include "TestMainWindowHost.h"
#include "TestRegistry.h"
#include "instances/InstanceList.h"
#include "minecraft/MinecraftInstance.h"
#include "resources/Resource.h"
#include "resources/ResourceKinds.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/newinstance/NewInstanceDialog.h"
#include "ui/resourcepages/ImportResourceDialog.h"
#include "ui/resourcepages/LocalResourceImporter.h"

namespace {
// Writes a jar whose only entry is a Fabric manifest and returns its path. The test looks for the
// copy under the fixed name sodium.jar, so a change of name here has to be made there too.
QString writeModJar(const QString& folder)
{
    const QString path = folder + "/sodium.jar";
    ArchiveFixture::write(
        path, {ArchiveFixture::file("fabric.mod.json", "{\"schemaVersion\":1,\"id\":\"sodium\",\"version\":\"1\"}")});
    return path;
}

// Finds an instance's row by its id instead of by position, so the tests don't depend on the order
// in which the dialog lists the instances. An id that no row carries gives an invalid index.
QModelIndex rowOf(QListView* view, const QString& id)
{
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(InstanceList::InstanceIdRole).toString() == id)
            return index;
    }
    return {};
}

// Searches the whole tree of children under the window, and skips hidden boxes because a box that
// was closed can still be a child. Returns null when no visible box has the title, which the tests
// use as the "nothing was said" result.
QMessageBox* shownBox(QWidget& window, const QString& title)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->windowTitle() == title && box->isVisible())
            return box;
    return nullptr;
}
}  // namespace

class ResourceImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The second row accepts the dialog without picking an instance, so it expects no copy and a
    // "No instance!" box; the first expects the reverse of both.
    void droppedModGoesIntoTheChosenInstance_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("double-click") << true;
        QTest::newRow("OK with nothing chosen") << false;
    }
    void droppedModGoesIntoTheChosenInstance()
    {
        QFETCH(bool, choose);
        // Both folders are declared before the services and the window, so they are destroyed last
        // and the paths stay valid while anything still uses them.
        QTemporaryDir data;
        QTemporaryDir files;
        GameServicesFixture services(data.path());
        QVERIFY(services.isValid());
        TestMainWindowHost host({}, services.gameType());
        MainWindow window(&host);
        const QString jar = writeModJar(files.path());
        // wait() below counts only emissions that arrive while it runs, so this test also relies
        // on handled coming from the event loop and not from inside processURLs().
        QSignalSpy handled(window.findChild<LocalResourceImporter*>(), &LocalResourceImporter::handled);

        QString label;
        QString fileLabel;
        ModalAnswerer answerer;
        // Answers only the import dialog and returns false for any other modal. The texts are
        // copied out here because the dialog has been answered by the time they are compared.
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<ImportResourceDialog*>(modal);
            if (!dialog)
                return false;
            label = dialog->label()->text();
            fileLabel = dialog->filePathLabel()->text();
            // The signal is emitted directly, so the choice needs no mouse event and no laid-out
            // row under a cursor.
            if (choose)
                emit dialog->instanceView()->doubleClicked(rowOf(dialog->instanceView(), "alpha"));
            else
                dialog->accept();
            return true;
        });
        window.processURLs({QUrl::fromLocalFile(jar)});
        QVERIFY(handled.wait(10000));
        QCOMPARE(label, QString("Choose the instance you would like to import this mod to."));
        QCOMPARE(fileLabel, "File: " + jar);
        auto* alpha = dynamic_cast<MinecraftInstance*>(host.instances()->getInstanceById("alpha"));
        QVERIFY(alpha);
        // The copy lands on the pool.
        if (choose)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(alpha->modsRoot() + "/sodium.jar"), 10000);
        // With an instance chosen this runs after the copy has appeared. With none chosen nothing
        // was waited for beyond handled, and the file must be absent.
        QCOMPARE(QFileInfo::exists(alpha->modsRoot() + "/sodium.jar"), choose);
        // The second instance must stay untouched in both rows, which shows that a copy goes to
        // the chosen instance and not to all of them.
        auto* beta = dynamic_cast<MinecraftInstance*>(host.instances()->getInstanceById("beta"));
        QVERIFY(!QFileInfo::exists(beta->modsRoot() + "/sodium.jar"));
        QCOMPARE(shownBox(window, "No instance!") != nullptr, !choose);
    }

    // Each kind of file goes to the folder of the instance's row for its kind.
    void eachKindGoesToItsRowsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("folder");
        // All three rows are zip archives, so the member inside is what tells the kinds apart:
        // pack.mcmeta, pack.txt or a file under shaders/.
        QTest::newRow("resource pack") << "pack.zip"
                                       << "pack.mcmeta" << QByteArray(R"({"pack": {"pack_format": 15}})")
                                       << "resourcepacks";
        QTest::newRow("texture pack") << "old.zip"
                                      << "pack.txt" << QByteArray("An old pack") << "texturepacks";
        QTest::newRow("shader pack") << "shader.zip"
                                     << "shaders/final.fsh" << QByteArray("void main() {}") << "shaderpacks";
    }
    void eachKindGoesToItsRowsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, member);
        QFETCH(QByteArray, content);
        QFETCH(QString, folder);
        QTemporaryDir data;
        QTemporaryDir files;
        GameServicesFixture services(data.path());
        QVERIFY(services.isValid());
        TestMainWindowHost host({}, services.gameType());
        MainWindow window(&host);
        const QString path = files.filePath(name);
        // The archive has to be complete before its URL is sent, since its content decides the
        // kind.
        QVERIFY(ArchiveFixture::write(path, {ArchiveFixture::file(member, content)}));
        QSignalSpy handled(window.findChild<LocalResourceImporter*>(), &LocalResourceImporter::handled);
        ModalAnswerer answerer;
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<ImportResourceDialog*>(modal);
            if (!dialog)
                return false;
            emit dialog->instanceView()->doubleClicked(rowOf(dialog->instanceView(), "alpha"));
            return true;
        });
        window.processURLs({QUrl::fromLocalFile(path)});
        QVERIFY(handled.wait(10000));
        auto* alpha = dynamic_cast<MinecraftInstance*>(host.instances()->getInstanceById("alpha"));
        QVERIFY(alpha);
        // Built from the game root and the row's folder: for the texture pack row this is
        // texturepacks/old.zip below the game root.
        const QString landed = QDir(alpha->gameRoot()).filePath(folder + "/" + name);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(landed), 10000);
        // The mods folder is checked as well, so a pack that was copied there in addition to its
        // own folder would fail the test.
        QVERIFY(!QFileInfo::exists(alpha->modsRoot() + "/" + name));
    }

    // A row with a reader of its own takes the dropped files it reads into its folder; its settings, which
    // nobody registered, are the instance's with the row's defaults.
    void aRowsOwnReaderTakesItsFiles_data()
    {
        // The columns landed and told are opposites: a file is either copied, or refused with a
        // "Not added" box. The row's default for its enabled setting decides which.
        QTest::addColumn<bool>("enabledByDefault");
        QTest::addColumn<bool>("landed");
        QTest::addColumn<bool>("told");
        QTest::newRow("on by default") << true << true << false;
        QTest::newRow("off by default") << false << false << true;
    }
    void aRowsOwnReaderTakesItsFiles()
    {
        QFETCH(bool, enabledByDefault);
        QFETCH(bool, landed);
        QFETCH(bool, told);
        QTemporaryDir data;
        QTemporaryDir files;
        GameServicesFixture services(data.path());
        QVERIFY(services.isValid());
        // The host keeps a pointer to this local kind, so it is declared before the host and the
        // window and outlives both.
        ResourceKind plugins;
        plugins.id = "plugins";
        plugins.folder = "plugins";
        plugins.enabledSetting = "PluginsEnabled";
        plugins.folderSetting = "PluginsFolder";
        plugins.enabledByDefault = enabledByDefault;
        plugins.createResource = [](const QFileInfo& file) { return new Resource(file); };
        plugins.page.displayName = {nullptr, "Plugins"};
        // This name ends up in the dialog's question, compared below as "import this plugin to".
        plugins.download.resourceName = {nullptr, "plugin"};
        // Checks the suffix first, so a file with another suffix is not opened at all. chat.plug
        // holds "PLUGIN chat", whose first six bytes match.
        plugins.identify = [](const QFileInfo& file, const ResourceKind::ArchiveEntries&) {
            QFile read(file.filePath());
            return file.suffix() == "plug" && read.open(QIODevice::ReadOnly) && read.read(6) == "PLUGIN";
        };
        TestMainWindowHost host({}, services.gameType());
        host.kinds = ResourceKinds::builtIn();
        host.kinds.append(&plugins);
        MainWindow window(&host);
        const QString path = files.filePath("chat.plug");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PLUGIN chat");
        // Closing flushes the text to disk; the reader opens the file by path and must find the
        // six bytes there.
        file.close();
        QSignalSpy handled(window.findChild<LocalResourceImporter*>(), &LocalResourceImporter::handled);
        ModalAnswerer answerer;
        QString label;
        answerer.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<ImportResourceDialog*>(modal);
            if (!dialog)
                return false;
            label = dialog->label()->text();
            emit dialog->instanceView()->doubleClicked(rowOf(dialog->instanceView(), "alpha"));
            return true;
        });
        window.processURLs({QUrl::fromLocalFile(path)});
        QVERIFY(handled.wait(10000));
        QCOMPARE(label, QString("Choose the instance you would like to import this plugin to."));
        auto* alpha = dynamic_cast<MinecraftInstance*>(host.instances()->getInstanceById("alpha"));
        QVERIFY(alpha);
        const QString target = QDir(alpha->gameRoot()).filePath("plugins/chat.plug");
        // The refused row skips the wait, because its file is expected never to appear.
        if (landed)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target), 10000);
        QCOMPARE(QFileInfo::exists(target), landed);
        QCOMPARE(shownBox(window, "Not added") != nullptr, told);
    }

    // A file that is no resource goes to the new-instance dialog's import page; a missing one is skipped.
    void otherFilesAreImportedAsInstances()
    {
        QTemporaryDir data;
        QTemporaryDir files;
        GameServicesFixture services(data.path());
        QVERIFY(services.isValid());
        TestMainWindowHost host({}, services.gameType());
        // The dialog opens on its import page, which only the launcher's pages hold.
        host.settings()->registerSetting("NewInstanceGeometry", "");
        host.pages = NewInstancePages::standard(0, *services.net(), *services.metadata());
        MainWindow window(&host);
        QSignalSpy handled(window.findChild<LocalResourceImporter*>(), &LocalResourceImporter::handled);
        QFile text(files.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain");
        text.close();
        ModalAnswerer answerer;
        QString importText;
        answerer.then([&importText](QWidget* modal) {
            auto* dialog = qobject_cast<NewInstanceDialog*>(modal);
            if (!dialog)
                return false;
            // The field is looked up by object name. If it isn't found, the fallback text makes
            // the final comparison fail with a readable message instead of a null dereference.
            auto* edit = dialog->findChild<QLineEdit*>("modpackEdit");
            importText = edit ? edit->text() : QString("no import page");
            dialog->reject();
            return true;
        });
        // One drop carries a text file, a path where no file was written and a blank URL. The text
        // file alone should lead to a dialog.
        window.processURLs(
            {QUrl::fromLocalFile(text.fileName()), QUrl::fromLocalFile(files.filePath("gone.jar")), QUrl("   ")});
        QVERIFY(handled.wait(10000));
        // The whole drop ends in one handled signal, not one for each URL.
        QCOMPARE(handled.size(), 1);
        // Nothing remaining means the queued answer was used, so the new-instance dialog did open.
        QCOMPARE(answerer.remaining(), 0);
        // fileName() uses forward slashes while the field shows native separators, which differ on
        // Windows.
        QCOMPARE(importText, QDir::toNativeSeparators(text.fileName()));
    }
};

// The include below pulls in the generated meta-object code, which is needed here because the
// Q_OBJECT class is defined in a .cpp file.
QUILL_TEST(ResourceImportTest)
#include "ResourceImportTest.moc"
