#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include "FakeCurseForgeApi.h"
#include "FakeModrinthApi.h"
#include "GameInstanceFixture.h"
#include "LogCapture.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "archive/Hashing.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "resources/ModFolderModel.h"
#include "ui/dialogs/ChooseProviderDialog.h"
#include "ui/resourcedownload/ResourceUpdateDialog.h"
#include "ui/resourcedownload/ResourceUpdateFlow.h"
#include "ui/widgets/ScrollMessageBox.h"

namespace {
// Answers the run's modal questions as they open: the provider question with one button, the scrollable
// reports with OK (ticking their option when asked) or Cancel, every message box with OK. Progress dialogs
// are left to end by themselves.
class RunAnswers final : public QObject
{
public:
    RunAnswers(QString providerButton, bool acceptReports, bool tickOption)
        : m_providerButton(std::move(providerButton)), m_acceptReports(acceptReports), m_tickOption(tickOption)
    {
        connect(&m_poll, &QTimer::timeout, this, &RunAnswers::answer);
        m_poll.start(10);
    }

    QStringList questions;
    QStringList reports;
    QStringList messages;
    int reviews = 0;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* question = qobject_cast<ChooseProviderDialog*>(modal)) {
            questions.append(question->findChild<QLabel*>("explanationLabel")->text());
            question->findChild<QPushButton*>(m_providerButton)->click();
        } else if (auto* report = qobject_cast<ScrollMessageBox*>(modal)) {
            reports.append(report->windowTitle() + "|" + report->findChild<QTextBrowser*>("textBrowser")->toHtml());
            if (m_tickOption)
                report->findChild<QCheckBox*>("optionCheckBox")->setChecked(true);
            m_acceptReports ? report->accept() : report->reject();
        } else if (auto* review = qobject_cast<ResourceUpdateDialog*>(modal)) {
            ++reviews;
            review->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.append(box->windowTitle() + "|" + box->text());
            box->accept();
        }
    }

    QString m_providerButton;
    bool m_acceptReports;
    bool m_tickOption;
    QTimer m_poll;
};

QString digest(char fill)
{
    return QString(128, QChar(fill));
}

QStringList childTexts(const QTreeWidgetItem* row)
{
    QStringList texts;
    for (int i = 0; i < row->childCount(); ++i)
        texts.append(row->child(i)->text(0));
    return texts;
}
}  // namespace

class ResourceUpdateDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        qRegisterMetaType<Resource*>();
        QVERIFY(m_net.emplace().start());
        m_modrinth.emplace(*m_net->server());
        m_modrinth->install(*m_net->context(), nullptr);
        m_curseForge.emplace(*m_net->server());
        m_curseForge->install(*m_net->context(), nullptr);
        m_meta.emplace(*m_net->context());
        m_games.emplace();
        m_games->useContexts(*m_net->context(), *m_meta);
        m_instance = m_games->open("inst");
        QVERIFY(m_dir.emplace().isValid());
        m_mods = QDir(m_dir->filePath("mods"));
        QDir().mkpath(m_mods.path());
        m_folder.emplace(m_mods, m_instance.get(), true, false);
    }
    void cleanup()
    {
        m_folder.reset();
        m_resources.clear();
        m_candidates.clear();
        m_instance.reset();
        m_games.reset();
        m_meta.reset();
        m_curseForge.reset();
        m_modrinth.reset();
        m_net.reset();
    }

    void nothingToUpdate()
    {
        withGame();
        RunAnswers answers("confirmOneButton", true, false);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        dialog.checkCandidates();
        QVERIFY(!dialog.wasAborted());
        QVERIFY(dialog.hasNoUpdates());
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    // A size of its own and no position: it opens over the middle of its parent, not in a corner.
    void opensCentredOverItsParent()
    {
        withGame();
        m_parent.setGeometry(100, 100, 600, 400);
        m_parent.show();
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        QCOMPARE(dialog.size(), QSize(800, 600));
        // The headless screen is 800x600, which an 800x600 window fills whatever its place.
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2((dialog.geometry().center() - m_parent.geometry().center()).manhattanLength() <= 40,
                 qPrintable(QString("dialog at %1,%2").arg(dialog.x()).arg(dialog.y())));
        m_parent.hide();
    }

    void aModWithoutMetadataMissedOnBothPlatformsIsReported()
    {
        withGame();
        candidate("x.jar", std::nullopt);
        m_modrinth->serveJson("POST", "/version_files", "{}");
        m_curseForge->serveData("POST", "/fingerprints", QJsonObject{{"exactMatches", QJsonArray{}}});
        RunAnswers answers("confirmOneButton", false, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        dialog.checkCandidates();

        QCOMPARE(answers.questions.size(), 1);
        QVERIFY(answers.questions.first().contains("'x'"));
        QCOMPARE(m_curseForge->requestCount(), 1);
        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Metadata generation failed|"));
        QVERIFY(
            answers.reports.first().contains("Reason: Couldn't find a valid version on the selected mod provider(s)"));
        QVERIFY(dialog.wasAborted());
    }

    void anUpdateBecomesATickableRow()
    {
        withGame();
        Resource* installed = candidate("mod.jar", record("mod", digest('a')));
        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", digest('f')}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        version.insert("version_number", "1.1");
        version.insert("changelog", "* [fixed](javascript:alert(1)) things");
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{installed->metadata()->hash, version}}));
        RunAnswers answers("confirmOneButton", true, false);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        dialog.checkCandidates();

        QVERIFY(!dialog.wasAborted());
        QVERIFY(!dialog.hasNoUpdates());
        auto* tree = dialog.findChild<QTreeWidget*>("modTreeWidget");
        QCOMPARE(tree->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = tree->topLevelItem(0);
        QCOMPARE(row->text(0), QString("mod"));
        QCOMPARE(childTexts(row), (QStringList{"Provider: Modrinth", "Old version: 1.0", "New version: 1.1",
                                               "New Version Type: release", "Changelog of the latest version"}));
        QCOMPARE(dialog.getTasks().size(), 1);
        tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(dialog.getTasks().isEmpty());
    }

    void unavailableModsCanBeDisabled()
    {
        withGame();
        candidate("gone.jar", record("gone", digest('b')));
        m_modrinth->serveJson("POST", "/version_files/update", "{}");
        RunAnswers answers("confirmOneButton", true, true);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        dialog.checkCandidates();

        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Failed to check for updates|"));
        QVERIFY(QFileInfo::exists(m_mods.filePath("gone.jar.disabled")));
        QVERIFY(dialog.hasNoUpdates());
    }

    void reportsListModrinthBeforeCurseForge()
    {
        withGame();
        candidate("m.jar", record("m", digest('a')));
        Packwiz::V1::Mod flame = record("c", QString(40, 'c'));
        flame.provider = ModPlatform::ResourceProvider::FLAME;
        flame.projectId = 1001;
        flame.fileId = 1;
        flame.hashFormat = "sha1";
        candidate("c.jar", flame);
        // Both checks run at once, and Modrinth answers last: its report still comes first.
        m_modrinth->serve("POST", "/version_files/update", LoopbackHttpServer::Response::ok("{}").delayed(300));
        m_curseForge->serve("GET", "/mods/1001/files", LoopbackHttpServer::Response::withStatus(503));
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        dialog.checkCandidates();

        QCOMPARE(answers.reports.size(), 1);
        const QString& body = answers.reports.first();
        QVERIFY(body.startsWith("Failed to check for updates|"));
        QVERIFY(body.contains("Mod name: m"));
        QVERIFY(body.contains("Mod name: c"));
        QVERIFY(body.indexOf("Mod name: m") < body.indexOf("Mod name: c"));
    }

    void anInstanceWithoutTheGameShowsAnError()
    {
        candidate("mod.jar", record("mod", digest('a')));
        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        dialog.checkCandidates();
        QVERIFY(dialog.wasAborted());
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().startsWith("Error|"));
        QCOMPARE(m_net->server()->requests().size(), 0);
    }

    void theFlowSaysWhatIsUpToDate_data()
    {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<bool>("fromSelection");
        QTest::addColumn<bool>("metadataDisabled");
        QTest::addColumn<QString>("message");
        QTest::newRow("one candidate") << 1 << true << false << "Update checker|'m0' is up-to-date! :)";
        QTest::newRow("the selection") << 2 << true << false << "Update checker|All selected mods are up-to-date! :)";
        QTest::newRow("the whole folder") << 2 << false << false << "Update checker|All mods are up-to-date! :)";
        QTest::newRow("metadata disabled")
            << 2 << false << true << "Error|Mod updates are unavailable when metadata is disabled!";
    }
    void theFlowSaysWhatIsUpToDate()
    {
        QFETCH(int, candidates);
        QFETCH(bool, fromSelection);
        QFETCH(bool, metadataDisabled);
        QFETCH(QString, message);
        withGame();
        m_games->globalSettings()->registerSetting("ModMetadataDisabled", false);
        m_games->globalSettings()->set("ModMetadataDisabled", metadataDisabled);
        QJsonObject answer;
        for (int i = 0; i < candidates; ++i) {
            const QString hash = digest(char('a' + i));
            candidate(QString("m%1.jar").arg(i), record(QString("m%1").arg(i), hash));
            QJsonObject file = ModrinthFixtures::file(QString("m%1.jar").arg(i), true);
            file.insert("hashes", QJsonObject{{"sha512", hash}});
            answer.insert(
                hash, ModrinthFixtures::version(QString("v%1").arg(i), QString("p-m%1").arg(i), "2024-01-10", {file}));
        }
        m_modrinth->serveJson("POST", "/version_files/update", ModrinthFixtures::bytes(answer));
        RunAnswers answers("confirmOneButton", true, false);
        ResourceUpdateFlow::run(&m_parent, {ResourceUpdateFlow::Kind::Mods,
                                            m_instance.get(),
                                            &*m_folder,
                                            m_candidates,
                                            fromSelection,
                                            false,
                                            {ModPlatform::Fabric}});
        QCOMPARE(answers.messages, QStringList{message});
        QCOMPARE(answers.reviews, 0);
    }

    void theFlowRunsTheTickedDownloads()
    {
        withGame();
        Modrinth::registerHosts(
            *m_net->context(), nullptr,
            {m_modrinth->baseUrl(), "https://staging-api.modrinth.invalid", m_net->server()->url("/").toString()});
        const QByteArray oldBytes = "old jar", newBytes = "new jar";
        writeFile(m_mods.filePath("mod-1.0.jar"), oldBytes);
        Packwiz::V1::Mod old = record("mod", Hashing::hash(oldBytes, Hashing::Sha512));
        old.filename = "mod-1.0.jar";
        old.mode = "url";
        old.url = QUrl("https://cdn.modrinth.invalid/data/p-mod/mod-1.0.jar");
        QVERIFY(Packwiz::V1::updateModIndex(m_folder->indexDir(), old));
        QSignalSpy loaded(&*m_folder, &ResourceFolderModel::updateFinished);
        QVERIFY(m_folder->update());
        QVERIFY(loaded.wait(10000));
        m_candidates = m_folder->heldResources();

        m_net->server()->route("GET", "/files/mod-1.1.jar", LoopbackHttpServer::Response::ok(newBytes));
        QJsonObject file =
            ModrinthFixtures::file("mod-1.1.jar", true, m_net->server()->url("/files/mod-1.1.jar").toString());
        file.insert("hashes", QJsonObject{{"sha512", Hashing::hash(newBytes, Hashing::Sha512)}});
        QJsonObject version = ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file});
        m_modrinth->serveJson("POST", "/version_files/update",
                              ModrinthFixtures::bytes(QJsonObject{{old.hash, version}}));

        RunAnswers answers("confirmOneButton", true, false);
        LogCapture log;
        ResourceUpdateFlow::run(&m_parent, {ResourceUpdateFlow::Kind::Mods,
                                            m_instance.get(),
                                            &*m_folder,
                                            m_candidates,
                                            false,
                                            false,
                                            {ModPlatform::Fabric}});
        QCOMPARE(answers.reviews, 1);
        QVERIFY(answers.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_mods.filePath("mod-1.0.jar")), 5000);
        QCOMPARE(readFile(m_mods.filePath("mod-1.1.jar")), newBytes);
        QCOMPARE(Packwiz::V1::getIndexForMod(m_folder->indexDir(), QString("mod")).filename, QString("mod-1.1.jar"));
    }

    // The run holds its candidates across the check: one whose file goes or changes while the platform's
    // answer is held back, and the folder reloads meanwhile, is reported and gets no update.
    void aCandidateThatChangesDuringTheCheckIsReported_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("removed") << true;
        QTest::newRow("rewritten") << false;
    }
    void aCandidateThatChangesDuringTheCheckIsReported()
    {
        QFETCH(bool, removed);
        withGame();
        const QByteArray bytes = "old jar";
        const QString path = m_mods.filePath("mod-1.0.jar");
        writeFile(path, bytes);
        Packwiz::V1::Mod old = record("mod", Hashing::hash(bytes, Hashing::Sha512));
        old.filename = "mod-1.0.jar";
        QVERIFY(Packwiz::V1::updateModIndex(m_folder->indexDir(), old));
        QSignalSpy loaded(&*m_folder, &ResourceFolderModel::updateFinished);
        QVERIFY(m_folder->update());
        QVERIFY(loaded.wait(10000));
        m_candidates = m_folder->heldResources();
        QCOMPARE(m_candidates.size(), 1);

        QJsonObject file = ModrinthFixtures::file("mod-1.1.jar", true);
        file.insert("hashes", QJsonObject{{"sha512", digest('f')}});
        const QByteArray answer = ModrinthFixtures::bytes(
            QJsonObject{{old.hash, ModrinthFixtures::version("v2", "p-mod", "2024-02-01", {file})}});
        bool reloaded = false;
        m_net->server()->route("POST", QUrl(m_modrinth->baseUrl()).path() + "/version_files/update",
                               [&](const LoopbackHttpServer::Request&) {
                                   if (removed) {
                                       QFile::remove(path);
                                   } else {
                                       writeFile(path, "new jar");
                                       QFile rewritten(path);
                                       if (rewritten.open(QIODevice::ReadWrite))
                                           rewritten.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                                                 QFileDevice::FileModificationTime);
                                   }
                                   QSignalSpy again(&*m_folder, &ResourceFolderModel::updateFinished);
                                   m_folder->update();
                                   reloaded = again.wait(10000);
                                   // The folder's old record would be freed here if nothing held it.
                                   QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                   return LoopbackHttpServer::Response::ok(answer);
                               });
        RunAnswers answers("confirmOneButton", true, true);
        ResourceUpdateDialog dialog(&m_parent, m_instance.get(), &*m_folder, m_candidates, false,
                                    {ModPlatform::Fabric});
        m_candidates.clear();
        dialog.checkCandidates();

        QVERIFY(reloaded);
        QCOMPARE(answers.reports.size(), 1);
        QVERIFY(answers.reports.first().startsWith("Failed to check for updates|"));
        QVERIFY(answers.reports.first().contains("The file changed or was removed while checking for updates."));
        QVERIFY(dialog.hasNoUpdates());
        // Ticking "Disable unavailable mods" leaves the changed file alone.
        QCOMPARE(QFileInfo::exists(path), !removed);
        QVERIFY(!QFileInfo::exists(path + ".disabled"));
    }

private:
    void withGame() { GameFixture::useVersionFile(*m_instance, GameFixture::gameVersion("Main", "", {})); }

    static Packwiz::V1::Mod record(const QString& slug, const QString& hash)
    {
        Packwiz::V1::Mod mod;
        mod.slug = slug;
        mod.name = slug;
        mod.filename = slug + ".jar";
        mod.provider = ModPlatform::ResourceProvider::MODRINTH;
        mod.projectId = "p-" + slug;
        mod.fileId = "v-" + slug;
        mod.hashFormat = "sha512";
        mod.hash = hash;
        mod.loaders = ModPlatform::Fabric;
        mod.versionNumber = "1.0";
        return mod;
    }

    Resource* candidate(const QString& name, const std::optional<Packwiz::V1::Mod>& metadata)
    {
        writeFile(m_mods.filePath(name), name.toUtf8());
        auto resource = makeShared<Resource>(QFileInfo(m_mods.filePath(name)));
        if (metadata)
            resource->setMetadata(*metadata);
        else
            resource->setStatus(ResourceStatus::NO_METADATA);
        m_resources.append(resource);
        m_candidates.append(resource);
        return resource.get();
    }

    std::optional<NetTestFixture> m_net;
    std::optional<FakeModrinthApi> m_modrinth;
    std::optional<FakeCurseForgeApi> m_curseForge;
    std::optional<Meta::Context> m_meta;
    std::optional<GameFixture> m_games;
    std::unique_ptr<MinecraftInstance> m_instance;
    std::optional<QTemporaryDir> m_dir;
    QDir m_mods;
    std::optional<ModFolderModel> m_folder;
    QList<Resource::Ptr> m_resources;
    QList<Resource::Ptr> m_candidates;
    QWidget m_parent;
};

QUILL_TEST(ResourceUpdateDialogTest)
#include "ResourceUpdateDialogTest.moc"
