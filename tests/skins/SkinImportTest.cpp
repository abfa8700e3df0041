/*
 * Runs the URL import and the player import against a loopback HTTP server and a temporary skins
 * folder, and checks both the answer and what is left on disk. A test builds an ImportBed, runs
 * the import's job to its end where there is one, and then asks finish for the placed skin, since
 * placing is a second step after the download. Tests of refused downloads take a snapshot of the
 * temporary root before and after and expect the two to be equal.
 */
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "FakeSignInServices.h"
#include "NetTestFixture.h"
#include "SkinImages.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "skins/SkinImport.h"
#include "skins/SkinModel.h"
#include "util/MainThreadCheck.h"

namespace {
using Response = LoopbackHttpServer::Response;

// Every file below the folder with its content.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // Keys are paths relative to the folder, such as "skins/steve.png", so two snapshots of one
    // root compare by name and content. Hidden files are included, so a leftover temporary file
    // with a leading dot is seen too; an empty folder is not.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// One import's surroundings: the server, the fake sign-in services and a skins folder inside a
// temporary root. Members are initialised in the order of their declaration and several depend on
// the one before, so keep that order.
struct ImportBed
{
    ImportBed()
    {
        QDir().mkpath(folder);
        writeFile(QDir(folder).filePath("index.json"), R"({"skins":[]})");
        SkinImages::write(QDir(folder).filePath("steve.png"), SkinImages::filled(64, 64, Qt::red));
        // A file one level above the skins folder. An import of "../x" that climbed out would
        // change it or add a neighbour, and the snapshot of the root would differ.
        writeFile(root.filePath("x"), "outside");
        net.server()->route("GET", "/tex/abcdef", Response::ok(SkinImages::png(SkinImages::patterned())));
    }
    SkinServices services()
    {
        SkinServices s;
        s.net = net.context();
        // RemovePath leaves only the scheme, host and port, so request paths can be appended
        // without a double slash.
        s.gameServices = net.server()->url("/").toString(QUrl::RemovePath);
        s.sessionServer = s.gameServices;
        s.skinsDir = folder;
        return s;
    }
    QString url(const QString& path) { return net.server()->url(path).toString(); }
    QString skinUrl() { return url("/tex/abcdef"); }

    NetTestFixture net;
    // Stands between net and fake so that the server has been started when fake is built from it.
    // A constructor cannot fail the test, so tests that use the network check this flag.
    bool started = net.start();
    FakeSignInServices fake{net.server(), net.context()};
    QTemporaryDir root;
    QString folder = root.filePath("skins");
};

// Waits for the import's placing, which runs on the pool.
template <typename Import>
ImportedSkin finished(Import& import)
{
    // Declared before the receiver and the callback because the callback writes into it by
    // reference. It stays empty until the answer comes, which tells no answer from an answer with
    // an empty path.
    std::optional<ImportedSkin> placed;
    QObject receiver;
    import.finish(&receiver, [&placed](ImportedSkin skin) { placed = std::move(skin);
});
// Ten seconds without an answer give an empty path with the failure "<no answer>", so the caller's
// comparison fails with a readable text instead of hanging.
if (!QTest::qWaitFor([&] { return placed.has_value(); }, 10000))
    return {{}, {}, "<no answer>"};
return *placed;
}  // namespace

// A check of the test's own: the import decoded the skin on the pool already.
bool isValidSkin(const QString& path)
{
    // Lasts until the function returns and so covers the decode in the next statement, which would
    // otherwise count as file work on the main thread.
    const MainThreadCheck::AllowedHere fixture;
    return SkinModel(path).isValid();
}

// Runs a whole URL import and folds its outcome into one string: the placed file's name, an empty
// string for a refused import, or a marker in angle brackets that no expected name equals.
QString importUrl(ImportBed& bed, const QString& text, QString* error = nullptr)
{
    UrlSkinImport import(bed.services(), bed.folder, text);
    if (!import.isValidUrl())
        return "<invalid>";
    // The result is not looked at, because refused downloads come through here too; success or
    // failure is read from the placed skin.
    runToEnd(import.job().get());
    const ImportedSkin placed = finished(import);
    if (error)
        *error = placed.failure;
    // A placed skin has to bring its decoded texture along. The size is fixed to 64x64 because the
    // tests here that succeed all serve the default pattern.
    if (!placed.path.isEmpty() && placed.texture.size() != QSize(64, 64))
        return "<no texture>";
    return placed.path.isEmpty() ? QString() : QFileInfo(placed.path).fileName();
}
}  // namespace

// Qt Test runs each private slot as a test and calls it once for each row of the slot with the
// same name and "_data". Every run builds its own ImportBed, so rows share no files or requests.
class SkinImportTest : public QObject
{
    Q_OBJECT

private slots:
    void urlNamesBecomeFreePlainNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("texture hash without suffix") << "/tex/abcdef"
                                                     << "abcdef.png";
        QTest::newRow("the index file's name") << "/tex/index.json"
                                               << "index_json.png";
        // Decoded, the last part reads "../x". Only "x" may survive as the name, giving
        // skins/x.png and leaving the file x in the root alone.
        QTest::newRow("an encoded climb") << "/tex/%2E%2E%2Fx"
                                          << "x.png";
        QTest::newRow("an existing skin's name") << "/tex/steve.png"
                                                 << "steve1.png";
    }
    void urlNamesBecomeFreePlainNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        ImportBed bed;
        QVERIFY(bed.started);
        // The client may send the encoded dots decoded.
        for (const QString& sent : {path, QString(path).replace("%2E", "."), QUrl::fromPercentEncoding(path.toUtf8())})
            bed.net.server()->route("GET", sent, Response::ok(SkinImages::png(SkinImages::patterned())));
        // Taken after the bed has written its index and steve.png, so the new skin is the only
        // difference allowed later.
        const auto before = snapshot(bed.root.path());
        QCOMPARE(importUrl(bed, bed.url(path)), fileName);
        auto after = snapshot(bed.root.path());
        QVERIFY(isValidSkin(QDir(bed.folder).filePath(fileName)));
        after.remove("skins/" + fileName);
        // Nothing else changed: not the index, not the other skin, not the folder above, no temporary file.
        QCOMPARE(after, before);
    }

    // The name steve.png is already taken in the folder, so a refused download that wrote first
    // and checked afterwards would show as steve1.png or as a changed steve.png.
    void refusedDownloadsLeaveNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a skin") << SkinImages::png(SkinImages::patterned(128, 128)) << 200
                                    << "Skin images must be 64x64 or 64x32 pixel PNG files.";
        QTest::newRow("not an image") << QByteArray("hello") << 200
                                      << "Skin images must be 64x64 or 64x32 pixel PNG files.";
        QTest::newRow("not found") << QByteArray() << 404 << "Unable to download the skin: '%1'.";
    }
    void refusedDownloadsLeaveNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        ImportBed bed;
        bed.net.server()->route("GET", "/tex/steve.png", Response::withStatus(status, body));
        const auto before = snapshot(bed.root.path());
        QString reason;
        const QString text = bed.url("/tex/steve.png");
        QCOMPARE(importUrl(bed, text, &reason), QString());
        // Only the "not found" row has a %1, which stands for the full address as it was passed
        // in. The other texts are compared unchanged.
        QCOMPARE(reason, error.contains("%1") ? error.arg(text) : error);
        QCOMPARE(snapshot(bed.root.path()), before);
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://example.invalid/skin.png";
        QTest::newRow("words") << "not a url";
        QTest::newRow("empty") << "";
    }
    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, text);
        ImportBed bed;
        UrlSkinImport import(bed.services(), bed.folder, text);
        QVERIFY(!import.isValidUrl());
        // A refused address yields no job at all, so there is nothing a caller could start by
        // mistake.
        QVERIFY(!import.job());
    }

    void playerImportFollowsIdAndProfile()
    {
        ImportBed bed;
        bed.fake.servePlayer("Other_1", R"({"id":"123"})", "123", bed.skinUrl(), "slim");
        PlayerSkinImport import(bed.services(), bed.folder, "Other_1");
        QVERIFY(runToEnd(import.job().get()));
        const ImportedSkin placed = finished(import);
        QCOMPARE(QFileInfo(placed.path).fileName(), "Other_1.png");
        QVERIFY(isValidSkin(placed.path));
        QCOMPARE(placed.texture.size(), QSize(64, 64));
        QCOMPARE(import.profile().skin.url, bed.skinUrl());
        QCOMPARE(import.profile().skin.variant, "slim");
        // The order matters as much as the paths: the name gives the id, the id gives the profile,
        // and the profile gives the texture address.
        QStringList paths;
        for (const auto& request : bed.net.server()->requests())
            paths << request.path;
        QCOMPARE(paths, (QStringList{"/minecraft/profile/lookup/name/Other_1", "/session/minecraft/profile/123",
                                     "/tex/abcdef"}));
    }

    void playerImportFailures_data()
    {
        QTest::addColumn<QByteArray>("lookup");
        QTest::addColumn<int>("lookupStatus");
        QTest::addColumn<QString>("skinPath");
        QTest::addColumn<QString>("reason");
        // The number of requests shows where the import stopped: 1 means the look-up ended it, 3
        // means look-up, profile and texture were all asked for.
        QTest::addColumn<int>("requests");
        QTest::newRow("no id") << QByteArray("{}") << 200 << "/tex/abcdef"
                               << "user id is empty" << 1;
        QTest::newRow("look-up not JSON") << QByteArray("nope") << 200 << "/tex/abcdef"
                                          << "failed to parse get user UUID response" << 1;
        QTest::newRow("unknown player") << QByteArray() << 404 << "/tex/abcdef"
                                        << "failed to get user UUID" << 1;
        QTest::newRow("skin is no skin") << QByteArray(R"({"id":"123"})") << 200 << "/tex/big"
                                         << "the skin is invalid" << 3;
        QTest::newRow("skin missing") << QByteArray(R"({"id":"123"})") << 200 << "/tex/none"
                                      << "failed to download skin" << 3;
    }
    void playerImportFailures()
    {
        QFETCH(QByteArray, lookup);
        QFETCH(int, lookupStatus);
        QFETCH(QString, skinPath);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        ImportBed bed;
        bed.fake.servePlayer("x", lookup, "123", bed.url(skinPath), "classic");
        // Set after servePlayer so that the look-up answers with the row's own status; the 404 row
        // depends on it.
        bed.net.server()->route("GET", "/minecraft/profile/lookup/name/x", Response::withStatus(lookupStatus, lookup));
        bed.net.server()->route("GET", "/tex/big", Response::ok(SkinImages::png(SkinImages::patterned(128, 128))));
        const auto before = snapshot(bed.root.path());
        PlayerSkinImport import(bed.services(), bed.folder, "x");
        // True is expected in the failing rows as well, so the reason has to come from finish and
        // not from the job.
        QVERIFY(runToEnd(import.job().get()));
        const ImportedSkin placed = finished(import);
        QCOMPARE(placed.path, QString());
        QCOMPARE(placed.failure, reason);
        QCOMPARE(snapshot(bed.root.path()), before);
        QCOMPARE(bed.net.server()->requests().size(), requests);
    }

    void namesOutsideThePlayerPatternSendNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("climbing") << "../x";
        // Seventeen letters are refused for their length alone, since "a" is otherwise a valid
        // character.
        QTest::newRow("too long") << QString(17, 'a');
        QTest::newRow("space") << "a b";
        QTest::newRow("query") << "a?b=c";
    }
    void namesOutsideThePlayerPatternSendNothing()
    {
        QFETCH(QString, name);
        ImportBed bed;
        PlayerSkinImport import(bed.services(), bed.folder, name);
        QVERIFY(!import.job());
        // Without a job, finish must still answer, with the same reason that failureReason gives,
        // so a caller can use one path for both cases.
        const ImportedSkin placed = finished(import);
        QCOMPARE(placed.path, QString());
        QVERIFY(!placed.failure.isEmpty());
        QCOMPARE(placed.failure, import.failureReason());
        QVERIFY(bed.net.server()->requests().isEmpty());
    }
};

QUILL_GUI_TEST(SkinImportTest)
#include "SkinImportTest.moc"
