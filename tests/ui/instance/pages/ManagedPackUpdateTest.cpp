/*
 * Runs a complete pack update against a loopback HTTP server, from the button click to the message
 * the player sees. The setup redirects the Modrinth hosts to that server before the page exists.
 * The test then writes an instance at version v12 to disk, loads it, and serves a version list and
 * an archive for v13. The scripted answers to questions and message boxes let the import run
 * unattended, and they also record what was asked and shown.
 */
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveFixture.h"
#include "GameCreationFixture.h"
#include "InstancesLoadedHere.h"
#include "MessageBoxAnswerer.h"
#include "ModrinthFixtures.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceQuestions.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "ui/instance/pages/ManagedPackPage.h"

using Response = LoopbackHttpServer::Response;

namespace {
// Gives each question a fixed answer. Only the rename question leaves a trace, so a test cannot
// tell from this class whether the others were asked.
class RenamingQuestions final : public InstanceQuestions
{
public:
    // One entry per question, as "old -> new". The list is never cleared, so it would carry over
    // into a further test function of the same object.
    QStringList renames;
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::Cancel; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString& oldName, const QString& newName) override
    {
        renames << oldName + " -> " + newName;
        return true;
    }
    bool askToTrustFiles(const QStringList&) override { return false; }
    // An engaged optional holding an empty list: an answer that picks no files, which differs from
    // std::nullopt.
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

// The smallest index used for both sides of the update: no files to fetch, one dependency, and
// only versionId varies. It takes the version name, such as "1.2", not the id "v12".
QByteArray modrinthIndex(const QString& versionId)
{
    const QJsonObject index{{"formatVersion", 1},    {"game", "minecraft"},
                            {"name", "My Pack"},     {"versionId", versionId},
                            {"files", QJsonArray{}}, {"dependencies", QJsonObject{{"minecraft", "1.20.1"}}}};
    return QJsonDocument(index).toJson();
}
}  // namespace

// A Modrinth pack updated from its managed-pack page, all the way through the import into the instance: the
// name follows the version, and the player hears of the result.
class ManagedPackUpdateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    // Holds the cache and the built archive. It outlives the launcher, because cleanup() resets
    // the launcher first.
    QTemporaryDir m_files;
    RenamingQuestions m_questions;

    // Dereferences m_launcher, so it may only be called between init() and cleanup().
    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }

private Q_SLOTS:
    void init()
    {
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        // Only api and files are redirected; whatever else the structure holds keeps its built-in
        // value.
        Modrinth::Hosts hosts = Modrinth::Hosts::builtIn();
        hosts.api = server()->url("/modrinth-api").toString();
        // The server root, so that the archive's URL under /data/ falls below this host as well.
        hosts.files = server()->url("/").toString();
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr, hosts);
        m_launcher->services().net()->cache->addBase("general", m_files.filePath("cache/general"));
    }
    void cleanup() { m_launcher.reset(); }

    void aVersionUpdateRenamesAndReports()
    {
        // The instance name is the pack name plus the version name, "My Pack" and "1.2". That is
        // what lets the update turn it into "My Pack 1.3".
        const QString root = m_launcher->games().makeInstance("old", {{"ManagedPack", true},
                                                                      {"ManagedPackType", "modrinth"},
                                                                      {"ManagedPackID", "pack"},
                                                                      {"ManagedPackName", "My Pack"},
                                                                      {"ManagedPackVersionID", "v12"},
                                                                      {"ManagedPackVersionName", "1.2"},
                                                                      {"name", "My Pack 1.2"}});
        writeFile(root + "/mrpack/modrinth.index.json", modrinthIndex("1.2"));
        // Loading comes after the settings and the index are on disk, since the instance is looked
        // up by id straight afterwards.
        loadInstancesHere(*m_launcher->instances());
        BaseInstance* instance = m_launcher->instances()->getInstanceById("old");
        QVERIFY(instance);

        const QString archive = m_files.filePath("pack-1.3.mrpack");
        QVERIFY(ArchiveFixture::write(archive, {ArchiveFixture::file("modrinth.index.json", modrinthIndex("1.3"))}));
        server()->route("GET", "/data/pack/versions/v13/pack-1.3.mrpack", Response::ok(readFile(archive)));
        QJsonObject newest = ModrinthFixtures::version(
            "v13", "pack", "2024-03-01T00:00:00Z",
            {ModrinthFixtures::file("pack-1.3.mrpack", true,
                                    server()->url("/data/pack/versions/v13/pack-1.3.mrpack").toString())});
        newest["name"] = "1.3";
        QJsonObject installed = ModrinthFixtures::version("v12", "pack", "2024-02-01T00:00:00Z");
        installed["name"] = "1.2";
        server()->route("GET", "/modrinth-api/project/pack/version",
                        Response::ok(ModrinthFixtures::bytes(QJsonArray{newest, installed}))
                            .header("Content-Type", "application/json"));

        ManagedPackPage::Services services;
        // Filled by position, so the order must match the members of the structure; the test
        // questions go in fourth.
        services.packs = {
            m_launcher->services().net(), m_launcher->services().metadata(), nullptr, &m_questions, nullptr,
            m_launcher->instances()};
        std::unique_ptr<ManagedPackPage> page(ManagedPackPage::createPage(instance, "modrinth", services));
        page->opened();
        auto* update = page->findChild<QPushButton*>("updateButton");
        // The version list arrives over HTTP, so the button becomes enabled only once the event
        // loop has run for a while.
        QTRY_VERIFY_WITH_TIMEOUT(update->isEnabled(), 5000);
        QCOMPARE(page->findChild<QComboBox*>("versionsComboBox")->currentData().toString(), QString("v13"));

        // Must exist before the click, so that it is in place when the result box opens.
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        update->click();
        // Waits for the import to end in a box. The comparisons below take whole lists, so an
        // additional box or rename recorded by then would fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles().size(), 1, 30000);
        QCOMPARE(answerer.titles(), QStringList{"Update Successful"});
        QCOMPARE(answerer.texts(), QStringList{"The instance updated to pack version 1.3 successfully."});
        QCOMPARE(m_questions.renames, QStringList{"My Pack 1.2 -> My Pack 1.3"});
        QCOMPARE(instance->name(), QString("My Pack 1.3"));
        // The rename changes the shown name only; the id stays the one the instance was created
        // with.
        QCOMPARE(instance->id(), QString("old"));
        QCOMPARE(instance->getManagedPackVersionID(), QString("v13"));
    }
};

QUILL_GUI_TEST(ManagedPackUpdateTest)
#include "ManagedPackUpdateTest.moc"
