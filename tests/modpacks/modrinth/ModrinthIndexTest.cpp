/*
 * Writes small pack indexes to disk, has ModrinthCreationTask::parseManifest() read them, and
 * checks the resulting file list, error text and pack data. The JSON helpers build a root object,
 * writeIndex() puts it into a temporary folder that the tests share, and a new task then reads it
 * from there. A question stub plays the player: its answer has to be set before parsing, and what
 * it was asked is looked at afterwards.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceQuestions.h"
#include "modpacks/modrinth/ModrinthCreationTask.h"

using File = ModrinthCreationTask::File;

namespace {
// 128 hexadecimal digits spell the 64 bytes of a SHA-512 digest, so this passes the length and
// digit checks that the bad digests below fail.
const QString digest = QString(128, 'a');

QJsonObject fileEntry(const QString& path, const QJsonValue& downloads = QJsonArray{"https://cdn.example/a.jar"})
{
    // The sha1 value is no real digest, and entries carrying it are still read: in these tests the
    // sha512 value is the one that counts.
    QJsonObject entry{{"path", path}, {"hashes", QJsonObject{{"sha512", digest}, {"sha1", "x"}}}};
    // An Undefined value asks for an entry with no "downloads" key at all, which is a different
    // case from a key whose addresses are unusable.
    if (!downloads.isUndefined())
        entry["downloads"] = downloads;
    return entry;
}

QJsonObject packIndex(const QJsonArray& files, const QJsonValue& dependencies = QJsonObject{{"minecraft", "1.20.1"}})
{
    QJsonObject root{
        {"formatVersion", 1}, {"game", "minecraft"}, {"name", "Pack"}, {"versionId", "v1"}, {"files", files}};
    if (!dependencies.isUndefined())
        root["dependencies"] = dependencies;
    return root;
}

class OptionalChoice final : public InstanceQuestions
{
public:
    // Unset means the question was cancelled. A test that expects parsing to go on past the
    // question has to set a list first.
    std::optional<QStringList> answer;
    QStringList asked;

    UpdateChoice askIfShouldUpdate(const QString&) override { return UpdateChoice::CreateNew; }
    DeleteSavesChoice askIfShouldDeleteSaves() override { return DeleteSavesChoice::Keep; }
    bool askForChangingInstanceName(const QString&, const QString&) override { return false; }
    bool askToTrustFiles(const QStringList&) override { return false; }
    std::optional<QStringList> askForOptionalFiles(const QStringList& files) override
    {
        asked = files;
        return answer;
    }
};
}  // namespace

// The Modrinth pack index: its files, pack data and dependencies, and every way it can be unusable.
class ModrinthIndexTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    OptionalChoice m_questions;

    // Of these services the question stub is the one that is not null, so a task made here can be
    // used for parsing but not for fetching anything.
    std::unique_ptr<ModrinthCreationTask> makeTask(const QString& versionId = {})
    {
        return std::make_unique<ModrinthCreationTask>(PackServices{nullptr, nullptr, nullptr, &m_questions},
                                                      m_dir.path(), nullptr, false, QString(), versionId);
    }
    // The name is fixed, so a second call replaces the index of the first. Parse one index before
    // writing the next.
    QString writeIndex(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath("modrinth.index.json");
        writeFile(path, bytes);
        return path;
    }
    QString writeIndex(const QJsonObject& root) { return writeIndex(QJsonDocument(root).toJson()); }
    // Folds path and required flag into one string, so a single comparison covers order, path and
    // flag: a file that is not required shows as "config/x.txt.disabled (off)".
    static QStringList paths(const std::vector<File>& files)
    {
        QStringList result;
        for (const File& file : files)
            result << file.path + (file.required ? "" : " (off)");
        return result;
    }

private Q_SLOTS:
    // Runs before each test and each data row. Assigning to the member instead of making a new
    // object keeps its address, which makeTask() hands out, while the answer and the noted
    // question go back to empty.
    void init() { m_questions = OptionalChoice(); }

    // The reason column leaves out the prefix line that the test adds. Messages are compared
    // whole, so rewording one in the parser means changing its row here.
    void unusableIndexesSayWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        auto json = [](const QJsonObject& root) { return QJsonDocument(root).toJson(); };
        QJsonObject v2 = packIndex({});
        v2["formatVersion"] = 2;
        // Differs from the accepted name by its capital letter alone, so the game name has to be
        // compared with case.
        QJsonObject capital = packIndex({});
        capital["game"] = "Minecraft";
        QTest::newRow("format version 2") << json(v2) << "Unknown format version: 2";
        QTest::newRow("another game") << json(capital) << "Unknown game: Minecraft";
        QTest::newRow("not an object") << QByteArray("[]") << "modrinth.index.json is not an object";
        QTest::newRow("no dependencies") << json(packIndex({}, QJsonValue(QJsonValue::Undefined)))
                                         << "modrinth.index.jsons parent does not contain modrinth.index.json";
        QTest::newRow("an unknown dependency")
            << json(packIndex({}, QJsonObject{{"liteloader", "1"}})) << "Unknown dependency type: liteloader";
        QTest::newRow("a dependency that is no text")
            << json(packIndex({}, QJsonObject{{"minecraft", 1}})) << "Minecraft version is not a string";
        QJsonObject noHash = fileEntry("mods/a.jar");
        noHash.remove("hashes");
        QTest::newRow("a file without hashes")
            << json(packIndex({noHash})) << "'hashes's parent does not contain 'hashes'";
        QJsonObject shortDigest = fileEntry("mods/a.jar");
        shortDigest["hashes"] = QJsonObject{{"sha512", ""}};
        QTest::newRow("an empty digest") << json(packIndex({shortDigest}))
                                         << "The SHA-512 digest of mods/a.jar is not 128 hexadecimal digits";
        // This one has the right length, 128 characters, so only a check of the digits themselves
        // can refuse it; the empty digest above covers the length.
        QJsonObject badDigest = fileEntry("mods/a.jar");
        badDigest["hashes"] = QJsonObject{{"sha512", QString(128, 'z')}};
        QTest::newRow("a digest that is no hex")
            << json(packIndex({badDigest})) << "The SHA-512 digest of mods/a.jar is not 128 hexadecimal digits";
        // The address is well formed, but its scheme is not accepted for a download. It is the
        // only one listed, so the file is left with no usable address and the whole index is
        // refused.
        QTest::newRow("only a file address")
            << json(packIndex({fileEntry("mods/a.jar", QJsonArray{"file:///etc/passwd"})}))
            << "Download URL for mods/a.jar is not a correctly formatted URL";
        // The bracket of the IPv6 host is never closed, so QUrl cannot parse it.
        QTest::newRow("only an invalid address")
            << json(packIndex({fileEntry("mods/a.jar", QJsonArray{"http://[::1"})}))
            << "Download URL for mods/a.jar is not a correctly formatted URL";
    }
    void unusableIndexesSayWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        auto task = makeTask();
        std::vector<File> files;
        QVERIFY(!task->parseManifest(writeIndex(bytes), files, true, false));
        QCOMPARE(task->errorMessage(), "Could not understand pack index:\n" + reason);
    }

    void filesAreRead()
    {
        // Has neither hashes nor downloads, yet parsing succeeds: an entry the client does not
        // support must be dropped before its other keys are demanded.
        QJsonObject unsupported{{"path", "mods/server.jar"}, {"env", QJsonObject{{"client", "unsupported"}}}};
        // Unsupported on the server says nothing about the client, so this file has to stay in the
        // list.
        QJsonObject serverOnly = fileEntry("mods/both.jar");
        serverOnly["env"] = QJsonObject{{"server", "unsupported"}};
        QJsonObject optional = fileEntry("config/x.txt");
        optional["env"] = QJsonObject{{"client", "optional"}};
        // One good address among three is enough. The text that is no URL and the ftp address are
        // left out without failing the file, so one download remains.
        const QJsonObject fallback =
            fileEntry("mods/c.jar", QJsonArray{"not a url ::", "https://cdn.example/c.jar", "ftp://cdn.example/c.jar"});
        // No "downloads" key is accepted and gives an empty list, whereas a key with nothing but
        // refused addresses fails the index.
        const QJsonObject noDownloads = fileEntry("mods/d.jar", QJsonValue(QJsonValue::Undefined));
        auto task = makeTask();
        std::vector<File> files;
        QVERIFY(task->parseManifest(
            writeIndex(packIndex({unsupported, serverOnly, optional, fileEntry("mods\\a.jar"), fallback, noDownloads})),
            files, false, false));
        // The backslash in mods\a.jar has become a slash. The optional file was third in the index
        // but comes last here, with ".disabled" added, because required files go first.
        QCOMPARE(paths(files), (QStringList{"mods/both.jar", "mods/a.jar", "mods/c.jar", "mods/d.jar",
                                            "config/x.txt.disabled (off)"}));
        // Position 2 is mods/c.jar: the unsupported entry is gone and the optional one has moved
        // to the end.
        QCOMPARE(files.at(2).downloads.size(), 1);
        QCOMPARE(files.at(2).downloads.head(), QUrl("https://cdn.example/c.jar"));
        QVERIFY(files.at(3).downloads.isEmpty());
        // The digest is kept as 64 raw bytes, not as the 128 characters of the index.
        QCOMPARE(files.at(0).hash, QByteArray::fromHex(digest.toLatin1()));
        QCOMPARE(files.at(0).hashAlgorithm, QCryptographicHash::Sha512);
    }

    void packDataAndDependencies()
    {
        // The version id handed to the task wins over the "v1" that packIndex() writes into the
        // index.
        auto task = makeTask("given");
        std::vector<File> files;
        QVERIFY(task->parseManifest(
            writeIndex(packIndex(
                {}, QJsonObject{{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.0"}, {"quilt-loader", "0.23.0"}})),
            files, true, false));
        QCOMPARE(task->managedVersionId(), QString("given"));
        QCOMPARE(task->managedName(), QString("Pack"));
        QCOMPARE(task->minecraftVersion(), QString("1.20.1"));
        QCOMPARE(task->fabricVersion(), QString("0.15.0"));
        QCOMPARE(task->quiltVersion(), QString("0.23.0"));
        QCOMPARE(task->forgeVersion(), QString());
        // Without pack data, no dependencies are needed.
        auto other = makeTask();
        QVERIFY(
            other->parseManifest(writeIndex(packIndex({}, QJsonValue(QJsonValue::Undefined))), files, false, false));
        // The index does say "v1", but with pack data switched off it is not taken over.
        QCOMPARE(other->managedVersionId(), QString());
    }

    void optionalFilesAreAskedAbout_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("one chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    void optionalFilesAreAskedAbout()
    {
        QFETCH(bool, cancel);
        QJsonArray entries{fileEntry("mods/a.jar")};
        for (const char* path : {"config/x.txt", "config/y.txt"}) {
            QJsonObject optional = fileEntry(path);
            optional["env"] = QJsonObject{{"client", "optional"}};
            entries.append(optional);
        }
        // Left unset, the stub's answer means cancelled.
        if (!cancel)
            m_questions.answer = QStringList{"config/y.txt"};
        auto task = makeTask();
        std::vector<File> files;
        // Cancelling makes parsing return false but leaves the error message empty, which is how a
        // caller tells it from a broken index.
        QCOMPARE(task->parseManifest(writeIndex(packIndex(entries)), files, true, true), !cancel);
        QCOMPARE(m_questions.asked, (QStringList{"config/x.txt", "config/y.txt"}));
        QCOMPARE(task->errorMessage(), QString());
        // The required file is already in the list when the question is cancelled. With an answer,
        // the chosen file keeps its plain path and counts as required, and the other stays in the
        // list as a disabled one.
        if (cancel)
            QCOMPARE(paths(files), QStringList{"mods/a.jar"});
        else
            QCOMPARE(paths(files), (QStringList{"mods/a.jar", "config/x.txt.disabled (off)", "config/y.txt"}));
    }

    void aFailureKeepsTheFilesReadBefore()
    {
        // The broken entry comes last, so the two good ones have been added by the time parsing
        // fails. A filled list is therefore no sign of success; the return value has to be
        // checked.
        QJsonObject broken = fileEntry("mods/c.jar");
        broken.remove("path");
        auto task = makeTask();
        std::vector<File> files;
        QVERIFY(!task->parseManifest(writeIndex(packIndex({fileEntry("mods/a.jar"), fileEntry("mods/b.jar"), broken})),
                                     files, true, false));
        QCOMPARE(paths(files), (QStringList{"mods/a.jar", "mods/b.jar"}));
    }

    void anUnreadableIndexFailsTheTask()
    {
        auto task = makeTask();
        std::vector<File> files;
        QVERIFY(!task->parseManifest(m_dir.filePath("missing.json"), files, true, false));
        // An index that cannot be opened has a prefix of its own, apart from the one for an index
        // that cannot be understood.
        QVERIFY2(task->errorMessage().startsWith("Could not read pack index:\n"), qPrintable(task->errorMessage()));
    }
};

QUILL_TEST(ModrinthIndexTest)
#include "ModrinthIndexTest.moc"
