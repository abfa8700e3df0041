#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeModrinthApi.h"
#include "GameCreationFixture.h"
#include "ModrinthFixtures.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "export/ModrinthPackExportTask.h"
#include "instances/InstanceQuestions.h"
#include "instances/InstanceStaging.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "modplatform/packwiz/Packwiz.h"
#include "settings/INISettingsObject.h"

namespace {
using Response = LoopbackHttpServer::Response;

// The player trusts the pack's files and chooses none of its optional ones.
class TrustingAnswers final : public InstanceQuestions
{
public:
    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::CreateNew; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return true; }
    std::optional<QStringList> askForOptionalFiles(const QStringList&) override { return QStringList(); }
};

QString roundTripDigest(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// Every file of a game folder by its relative path, with its SHA-512; the metadata index is left out, as
// the importer writes its own.
QMap<QString, QString> gameFolderDigests(const QString& gameRoot)
{
    QMap<QString, QString> digests;
    const QDir root(gameRoot);
    QDirIterator it(gameRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        if (!relative.startsWith("mods/.index/"))
            digests.insert(relative, roundTripDigest(readFile(it.filePath()), QCryptographicHash::Sha512));
    }
    return digests;
}
}  // namespace

// An instance exported as a pack and imported again comes back with the same components and the same files
// at the same paths.
class PackRoundTripTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameCreationFixture> m_launcher;
    QTemporaryDir m_work;
    std::unique_ptr<MinecraftInstance> m_source;
    TrustingAnswers m_answers;

    LoopbackHttpServer* server() { return m_launcher->meta()->http(); }

    // A Fabric instance with jars that metadata, a hash look-up or nothing vouches for, a disabled jar, a
    // resource pack and a config file; outside the instances folder.
    void makeSource()
    {
        const QString root = m_work.filePath("source");
        writeFile(root + "/ovx-pack.json",
                  "{\"formatVersion\": 1, \"components\": ["
                  "{\"uid\": \"net.minecraft\", \"version\": \"1.20.1\", \"cachedVersion\": \"1.20.1\", "
                  "\"important\": true},"
                  "{\"uid\": \"net.fabricmc.fabric-loader\", \"version\": \"0.14.21\", \"cachedVersion\": "
                  "\"0.14.21\"}]}");
        writeFile(root + "/instance.cfg", "[General]\nInstanceType=OneSix\nname=Source\n");
        m_source = std::make_unique<MinecraftInstance>(
            m_launcher->globalSettings(), std::make_unique<INISettingsObject>(root + "/instance.cfg"), root,
            *m_launcher->services().net(), *m_launcher->services().metadata());
        const QString game = m_source->gameRoot();
        const QMap<QString, QByteArray> files{
            {"mods/a.jar", "alpha"},   {"mods/b.jar", "bravo"},         {"mods/c.jar.disabled", "charlie"},
            {"mods/u.jar", "unknown"}, {"resourcepacks/r.zip", "pack"}, {"config/x.cfg", "setting=1"}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(game + '/' + it.key(), it.value());
    }

    // Imports the archive as a pack from outside the platforms; "ok" or the failure.
    QString import(const QString& archive)
    {
        const PackServices services{m_launcher->services().net(), m_launcher->services().metadata(), nullptr,
                                    &m_answers, nullptr, m_launcher->instances()};
        auto* task = new InstanceImportTask(services, QUrl::fromLocalFile(archive));
        task->setName(InstanceName("Imported", QString()));
        task->setIconKey("default");
        std::unique_ptr<InstanceStaging> staging(m_launcher->instances()->wrapInstanceTask(task));
        if (!runToEnd(staging.get(), 30000))
            return "timed out";
        return staging->wasSuccessful() ? QString("ok") : staging->failReason();
    }
    QString importedFolder() const
    {
        const QStringList folders = QDir(m_launcher->instancesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1 ? m_launcher->instancesPath() + '/' + folders.first() : QString();
    }
    void compareWithSource()
    {
        const QString folder = importedFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(packComponents(folder), packComponents(m_source->instanceRoot()));
        QCOMPARE(gameFolderDigests(folder + "/minecraft"), gameFolderDigests(m_source->gameRoot()));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_work.isValid());
        m_launcher = std::make_unique<GameCreationFixture>();
        QVERIFY(m_launcher->isValid());
        makeSource();
    }
    void cleanup()
    {
        m_source.reset();
        m_launcher.reset();
    }

    void aModrinthPackComesBackAsItWent()
    {
        FakeModrinthApi modrinth(*server());
        // The fake's own host serves the files, trusted by the exporter as Modrinth's file host is.
        Modrinth::registerHosts(*m_launcher->services().net(), nullptr,
                                {modrinth.baseUrl(), "https://staging.invalid", server()->url("/").toString()});
        const QMap<QString, QByteArray> hosted{{"/data/alpha/a.jar", "alpha"},
                                               {"/data/b.jar", "bravo"},
                                               {"/data/c.jar", "charlie"},
                                               {"/data/r.zip", "pack"}};
        for (auto it = hosted.cbegin(); it != hosted.cend(); ++it)
            server()->route("GET", it.key(), Response::ok(it.value()));

        Packwiz::V1::Mod alpha;
        alpha.slug = "alpha";
        alpha.name = "Alpha";
        alpha.filename = "a.jar";
        alpha.mode = "url";
        alpha.url = server()->url("/data/alpha/a.jar");
        alpha.hashFormat = "sha512";
        alpha.hash = roundTripDigest("alpha", QCryptographicHash::Sha512);
        alpha.projectId = "alpha";
        alpha.fileId = "A1";
        QVERIFY(Packwiz::V1::updateModIndex(QDir(m_source->gameRoot() + "/mods/.index"), alpha));
        // Modrinth knows b.jar, c.jar and r.zip by their bytes; u.jar stays unknown.
        QJsonObject known;
        for (const auto& [path, bytes] : {std::pair<QString, QByteArray>{"/data/b.jar", "bravo"},
                                          {"/data/c.jar", "charlie"},
                                          {"/data/r.zip", "pack"}}) {
            QJsonObject file = ModrinthFixtures::file(path.section('/', -1), true, server()->url(path).toString());
            file.insert("hashes", QJsonObject{{"sha512", roundTripDigest(bytes, QCryptographicHash::Sha512)},
                                              {"sha1", roundTripDigest(bytes, QCryptographicHash::Sha1)}});
            file.insert("size", double(bytes.size()));
            known.insert(roundTripDigest(bytes, QCryptographicHash::Sha512),
                         ModrinthFixtures::version("v" + path.section('/', -1), "p" + path.section('/', -1),
                                                   "2024-01-10", {file}));
        }
        modrinth.serveJson("POST", "/version_files", QJsonDocument(known).toJson());

        const QString archive = m_work.filePath("pack.mrpack");
        ModrinthPackExportTask exporter(
            "Pack", "1.0.0", QString(), true, m_source.get(), archive,
            [](const QFileInfo& file) { return file.absoluteFilePath().contains("/.index/"); },
            *m_launcher->services().net());
        QVERIFY(runToEnd(&exporter, 20000));
        QVERIFY2(exporter.wasSuccessful(), qPrintable(exporter.failReason()));

        QCOMPARE(import(archive), QString("ok"));
        compareWithSource();
        // The vouched-for files came from the host, not from the archive.
        for (const QString& path : hosted.keys())
            QCOMPARE(server()->requestCount(path), 1);
    }
};

QUILL_TEST(PackRoundTripTest)
#include "PackRoundTripTest.moc"
