/*
 * Runs the Java download dialog against a loopback server that plays both the metadata service and
 * the download host. init() creates the server, routes and vendors anew for each test, together
 * with an empty target folder. A test opens the dialog on a page, chooses a major line, waits for
 * its builds and the download button, then calls accept() and checks message boxes, signals and
 * the folder. The vendors differ on purpose: one has a working download, one answers with a server
 * error, one has an unknown download type and one has no versions.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "FakeMetaFixture.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ui/framework/PageContainer.h"
#include "ui/java/InstallDialog.h"
#include "ui/java/InstallJavaPage.h"
#include "ui/widgets/VersionSelectWidget.h"
#include "util/SysInfo.h"

namespace {
using Response = LoopbackHttpServer::Response;

// Served as the downloaded file and also written to disk as an earlier installation, so a byte
// comparison shows whether that was touched.
const QByteArray g_java = "#!/bin/sh\necho fake-java\n";

QString sha1(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// Builds one runtime entry of the metadata. With no platform given it is for the machine running
// the test, so the page offers it. The version is 17.0.8 even for entries under java8 and java21,
// so the major lines the tests read cannot come from it.
QJsonObject runtime(const QString& name,
                    const QString& url,
                    const QString& sha1Hex,
                    const QString& downloadType = "manifest",
                    const QString& platform = {})
{
    return {{"name", name},
            {"vendor", "test"},
            {"url", url},
            {"releaseTime", "2023-06-01T00:00:00+00:00"},
            {"downloadType", downloadType},
            {"packageType", "jre"},
            {"runtimeOS", platform.isEmpty() ? SysInfo::getSupportedJavaArchitecture() : platform},
            {"checksum", QJsonObject{{"type", "sha1"}, {"hash", sha1Hex}}},
            {"version", QJsonObject{{"major", 17}, {"security", 8}}}};
}

// Reads the model behind the view, so it returns what the filter lets through. The order is that
// of text: "Java 21" comes before "Java 8".
QStringList majorsShown(VersionSelectWidget* select)
{
    QStringList majors;
    QAbstractItemModel* model = select->view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        majors.append(model->index(row, 0).data(BaseVersionList::JavaMajorRole).toString());
    majors.sort();
    return majors;
}

// "title: text" of every message box left open over `parent`; the boxes are closed.
QStringList takeBoxes(QWidget& parent)
{
    QStringList texts;
    for (QMessageBox* box : parent.findChildren<QMessageBox*>()) {
        // Hidden boxes are not reported, though they are closed like the rest.
        if (box->isVisible())
            texts.append(box->windowTitle() + ": " + box->text());
        box->close();
    }
    return texts;
}
}  // namespace

// The dialog that downloads a managed runtime: vendor pages, the recommended filter and the download.
class InstallDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMetaFixture> m_fake;
    // A new temporary folder for each test, removed with its contents when the pointer is reset.
    std::unique_ptr<QTemporaryDir> m_javaDir;

    // Usable only between init() and cleanup(), while the fixture exists.
    LoopbackHttpServer* http() { return m_fake->http(); }
    QString javaDir() const { return m_javaDir->path(); }
    QStringList javaDirEntries() const
    {
        // Hidden entries are included so that leftovers of a download would be noticed too.
        return QDir(javaDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Registers a vendor with one version per major line, each holding its list of runtimes. The
    // uid serves as the name as well. Nothing is served until publish() is called.
    void addVendor(const QString& uid, const QList<QPair<QString, QJsonArray>>& majors)
    {
        m_fake->meta()->addPackage(uid, uid);
        for (const auto& [id, runtimes] : majors)
            m_fake->meta()->addVersion(uid, {id,
                                             "release",
                                             "2023-06-12T13:25:51+00:00",
                                             false,
                                             {},
                                             QJsonObject{{"name", uid}, {"runtimes", runtimes}}});
    }

    static Java::InstallJavaPage* selectedPage(Java::InstallDialog& dialog)
    {
        // Null when the selected page is of another class.
        return dynamic_cast<Java::InstallJavaPage*>(dialog.container()->selectedPage());
    }

    // Chooses the major line on the page and waits (bounded) until its builds are listed.
    static bool chooseMajor(Java::InstallJavaPage* page, const QString& major)
    {
        VersionSelectWidget* majors = page->majorVersionSelect();
        // The list loads in the background and may not even be set yet, hence both conditions.
        if (!QTest::qWaitFor([&] { return majors->list() && majors->list()->isLoaded(); }, 10000))
            return false;
        QAbstractItemModel* model = majors->view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Finds the line by its text and not by a row number, because the filter and the
            // sorting decide which rows there are.
            if (index.data(BaseVersionList::JavaMajorRole).toString() != major)
                continue;
            // Making the line current is what sets off the loading of its builds, which the next
            // wait is for.
            majors->view()->setCurrentIndex(index);
            VersionSelectWidget* builds = page->javaVersionSelect();
            return QTest::qWaitFor([&] { return builds->list() && builds->list()->isLoaded(); }, 10000);
        }
        // The line is not shown, for example because the filter removed it.
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeMetaFixture>();
        // The server has to run first: the URLs written into the manifest and the metadata below
        // are taken from it.
        QVERIFY(m_fake->startServer());
        m_javaDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_javaDir->isValid());

        const QJsonObject javaFile{
            {"type", "file"},
            {"executable", true},
            {"downloads", QJsonObject{{"raw", QJsonObject{{"url", http()->url("/files/java").toString()},
                                                          {"sha1", sha1(g_java)}}}}}};
        // The same bytes are served and hashed. Serialising the manifest a second time for the
        // checksum would risk a mismatch.
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", QJsonObject{{"bin/java", javaFile}}}}).toJson();
        http()->route("GET", "/files/java", Response::ok(g_java));
        http()->route("GET", "/files/manifest.json", Response::ok(manifest));
        http()->route("GET", "/files/broken.json", Response::withStatus(500));
        const QString manifestUrl = http()->url("/files/manifest.json").toString();
        const QString brokenUrl = http()->url("/files/broken.json").toString();

        addVendor("net.minecraft.java",
                  {{"java17", QJsonArray{runtime("java-runtime-gamma", manifestUrl, sha1(manifest))}},
                   {"java21", QJsonArray{runtime("java-runtime-delta", manifestUrl, sha1(manifest), "manifest",
                                                 "windows-x64")}}});
        // The metadata of this vendor loads normally, but its download link answers with status
        // 500. The checksum of "x" is a filler, since no manifest arrives to be compared with it.
        addVendor("net.adoptium.java", {{"java8", QJsonArray{runtime("temurin-8", brokenUrl, sha1("x"))}},
                                        {"java17", QJsonArray{runtime("temurin-17", brokenUrl, sha1("x"))}},
                                        {"java21", QJsonArray{runtime("temurin-21", brokenUrl, sha1("x"))}}});
        // The type "bogus" is neither hidden from the list nor refused until the download is
        // requested.
        addVendor("com.azul.java", {{"java17", QJsonArray{runtime("zulu-17", brokenUrl, sha1("x"), "bogus")}}});
        // A package without versions, so its page never has a build to select.
        m_fake->meta()->addPackage("com.ibm.java", "IBM");
        m_fake->meta()->publish();
        // The downloads go through the metadata's network context, over the same loopback network.
        m_fake->restart();
    }
    void cleanup()
    {
        m_fake.reset();
        m_javaDir.reset();
    }

    void pagesAndTheOpeningPage_data()
    {
        QTest::addColumn<QString>("pageId");
        QTest::addColumn<QString>("opened");
        QTest::newRow("no page id") << ""
                                    << "Mojang";
        QTest::newRow("Azul") << "com.azul.java"
                              << "Azul Zulu";
        QTest::newRow("unknown id") << "org.example.java"
                                    << "Mojang";
    }
    void pagesAndTheOpeningPage()
    {
        QFETCH(QString, pageId);
        QFETCH(QString, opened);
        Java::InstallDialog dialog(javaDir(), pageId, nullptr, m_fake->env()->context());
        QCOMPARE(dialog.windowTitle(), QString("Install Java"));
        QStringList ids;
        QStringList names;
        for (BasePage* page : dialog.container()->getPages()) {
            ids.append(page->id());
            names.append(page->displayName());
        }
        // The pages keep this order whichever one is opened first.
        QCOMPARE(ids, (QStringList{"net.minecraft.java", "net.adoptium.java", "com.azul.java", "com.ibm.java"}));
        // The metadata names the first three vendors only by their uid, so these titles are the
        // dialog's own.
        QCOMPARE(names, (QStringList{"Mojang", "Adoptium", "Azul Zulu", "IBM Semeru Open"}));
        // An empty or unknown id falls back to the first page, Mojang.
        QCOMPARE(dialog.container()->selectedPage()->displayName(), opened);
        QCOMPARE(dialog.downloadButton()->text(), QString("Download"));
        // No build has been chosen yet, so there is nothing to download.
        QVERIFY(!dialog.downloadButton()->isEnabled());
    }

    void downloadNeedsABuildForThisMachine()
    {
        Java::InstallDialog dialog(javaDir(), "", nullptr, m_fake->env()->context());
        Java::InstallJavaPage* mojang = selectedPage(dialog);
        QVERIFY(chooseMajor(mojang, "Java 17"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.downloadButton()->isEnabled(), 5000);
        QCOMPARE(mojang->selectedBuild()->name(), QString("java-runtime-gamma"));

        // Builds for other platforms only: nothing to choose.
        QVERIFY(chooseMajor(mojang, "Java 21"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.downloadButton()->isEnabled(), 5000);
        // The list did load but holds nothing for this machine, so the page explains that instead
        // of showing an empty list.
        QVERIFY(mojang->javaVersionSelect()->isEmptyShown());
        QCOMPARE(mojang->javaVersionSelect()->emptyText(),
                 QString("No Java versions are currently available for your OS."));

        // Each page answers for its own choice.
        QVERIFY(chooseMajor(mojang, "Java 17"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.downloadButton()->isEnabled(), 5000);
        // This vendor has no versions, so the button must follow the newly selected page and not
        // keep the state of the old one.
        dialog.container()->selectPage("com.ibm.java");
        QVERIFY(!dialog.downloadButton()->isEnabled());
        dialog.container()->selectPage("net.minecraft.java");
        // The page kept its chosen build while another was shown, so the button is enabled at
        // once, without a wait.
        QVERIFY(dialog.downloadButton()->isEnabled());
    }

    void recommendedKeepsTheGameVendorsMajors()
    {
        // Adoptium offers 8, 17 and 21, the game vendor only 17 and 21, so the filter should drop
        // Java 8.
        Java::InstallDialog dialog(javaDir(), "net.adoptium.java", nullptr, m_fake->env()->context());
        VersionSelectWidget* majors = selectedPage(dialog)->majorVersionSelect();
        // Narrowed once the game vendor's own list has loaded, whichever load ends first.
        QTRY_COMPARE_WITH_TIMEOUT(majorsShown(majors), (QStringList{"Java 17", "Java 21"}), 10000);
        auto* box = dialog.findChild<QCheckBox*>();
        // The filter is on from the start, which is why the list above was already narrowed.
        QVERIFY(box && box->isChecked());
        box->setChecked(false);
        // Both lists are loaded by now, so switching the filter takes effect at once and nothing
        // has to be polled.
        QCOMPARE(majorsShown(majors), (QStringList{"Java 17", "Java 21", "Java 8"}));
        box->setChecked(true);
        QCOMPARE(majorsShown(majors), (QStringList{"Java 17", "Java 21"}));
    }

    void downloadInstallsIntoTheJavaFolder()
    {
        Java::InstallDialog dialog(javaDir(), "", nullptr, m_fake->env()->context());
        QVERIFY(chooseMajor(selectedPage(dialog), "Java 17"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.downloadButton()->isEnabled(), 5000);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // accept() returns only when the download has ended, so the results are checked right
        // after it without waiting.
        dialog.accept();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(takeBoxes(dialog), QStringList());
        // The folder is named after the runtime, and the path inside it comes from the manifest's
        // "bin/java" entry.
        const QFileInfo java(javaDir() + "/java-runtime-gamma/bin/java");
        QVERIFY(java.isFile());
        // The manifest marks the file as executable, and the installer has to carry that over to
        // the file's permissions.
        QVERIFY(java.isExecutable());
        // Exactly one entry: no temporary file or second folder may stay behind.
        QCOMPARE(javaDirEntries(), QStringList{"java-runtime-gamma"});
    }

    void failedDownloadWarnsAndRemovesNothing_data()
    {
        QTest::addColumn<bool>("installedBefore");
        QTest::newRow("nothing installed") << false;
        QTest::newRow("runtime of that name installed") << true;
    }
    void failedDownloadWarnsAndRemovesNothing()
    {
        QFETCH(bool, installedBefore);
        // Puts a runtime where this download would go, to show that cleaning up after a failure
        // does not delete it.
        if (installedBefore)
            writeFile(javaDir() + "/temurin-17/bin/java", g_java);
        Java::InstallDialog dialog(javaDir(), "net.adoptium.java", nullptr, m_fake->env()->context());
        QVERIFY(chooseMajor(selectedPage(dialog), "Java 17"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.downloadButton()->isEnabled(), 5000);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.accept();
        // The dialog finishes even though the download failed; the warning box tells the player
        // why.
        QCOMPARE(finished.count(), 1);
        const QStringList boxes = takeBoxes(dialog);
        QCOMPARE(boxes.size(), 1);
        // What happened, in the player's words; Qt's text and the address are for the log.
        QCOMPARE(boxes.first(), QString("Error: Java download failed: 127.0.0.1 is busy or having trouble; try again "
                                        "later."));
        // Without an earlier runtime the failed attempt must leave no folder of its own.
        QCOMPARE(javaDirEntries(), installedBefore ? QStringList{"temurin-17"} : QStringList());
        QCOMPARE(readFile(javaDir() + "/temurin-17/bin/java"), installedBefore ? g_java : QByteArray("<missing>"));
    }

    void unknownDownloadTypeKeepsTheDialogOpen()
    {
        writeFile(javaDir() + "/zulu-17/bin/java", g_java);
        Java::InstallDialog dialog(javaDir(), "com.azul.java", nullptr, m_fake->env()->context());
        QVERIFY(chooseMajor(selectedPage(dialog), "Java 17"));
        // The button is enabled although the type is unknown, as the type is looked at only in
        // accept().
        QTRY_VERIFY_WITH_TIMEOUT(dialog.downloadButton()->isEnabled(), 5000);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // Loading the metadata has already caused requests, so the count before accept() is the
        // base for the comparison.
        const int requestsBefore = http()->requests().size();
        dialog.accept();
        // The dialog stays open, so the player can choose another build.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(takeBoxes(dialog), QStringList{"Error: Could not determine Java download type!"});
        // The type is rejected before anything is fetched: accept() adds no request.
        QCOMPARE(http()->requests().size(), requestsBefore);
        QCOMPARE(readFile(javaDir() + "/zulu-17/bin/java"), g_java);
    }
};

QUILL_TEST(InstallDialogTest)

#include "InstallDialogTest.moc"
