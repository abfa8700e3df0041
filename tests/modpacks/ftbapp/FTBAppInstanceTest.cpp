/*
 * Writes small fixture files below a temporary home folder, runs the FTBImportAPP readers on them
 * and compares the records, icons and log lines that come back. QTest calls init before each data
 * row and cleanup after it, so a row starts with an empty home and environment variables that
 * point at it. Files have to be in place before a reader is called, and a LogCapture has to exist
 * by then too, since the rows for rejected input tell their cases apart by the logged text.
 * Functions ending in _data only fill the table for the slot of the same name.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "LogCapture.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/ftbapp/FTBAppInstance.h"
#include "util/MainThreadCheck.h"

namespace {
// A complete record that parseDirectory accepts. Tests change or remove a single key of it, so a
// rejection can be put down to that key alone.
QJsonObject ftbAppInstanceJson(const QString& modLoader = "forge-47.2.0")
{
    return QJsonObject{{"uuid", "0b1c"},         {"id", 5},
                       {"versionId", 12},        {"name", "Sky"},
                       {"version", "1.2"},       {"mcVersion", "1.20.1"},
                       {"totalPlayTime", 61999}, {"modLoader", modLoader}};
}

// Encodes a one-colour picture in memory, so no image files have to be kept beside the tests. The
// format is the name of a Qt image writer; the webp row therefore needs a Qt image plugin that can
// both write and read WebP.
QByteArray ftbAppImage(const char* format, Qt::GlobalColor colour = Qt::red, QSize size = QSize(6, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes. It is not opened here because QImage::save opens a
    // closed device for writing itself.
    QBuffer buffer(&bytes);
    image.save(&buffer, format);
    return bytes;
}
}  // namespace

// Reading the FTB App's files: its settings, one instance folder, the older version file and the logo
// container. HOME and TMPDIR point at fixture folders. The readers run on the pool; here they are called
// directly.
class FTBAppInstanceTest : public QObject
{
    Q_OBJECT

    const MainThreadCheck::AllowedHere m_directCalls;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<ScopedEnvironment> m_env;

    // Without an argument the path ends in a slash. The tests compare pack.path with this same
    // text, so parseDirectory has to hand back the folder as it was spelled in the call.
    QString instance(const QString& relative = {}) const { return m_home->filePath("instances/sky/" + relative); }
    void writeInstance(const QJsonObject& object)
    {
        writeFile(instance("instance.json"), QJsonDocument(object).toJson());
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_temp = std::make_unique<QTemporaryDir>();
        // Set last, because the two values are the paths of the folders made just above.
        m_env = std::make_unique<ScopedEnvironment>(std::initializer_list<std::pair<const char*, QByteArray>>{
            {"HOME", m_home->path().toLocal8Bit()}, {"TMPDIR", m_temp->path().toLocal8Bit()}});
    }
    void cleanup()
    {
        // The environment goes first, while the folders its variables name still exist.
        m_env.reset();
        m_temp.reset();
        m_home.reset();
    }

    // An empty file name means that nothing is written, and an empty expected path means that no
    // usable location was found.
    void settingsNameTheInstanceFolder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        QTest::newRow("storage") << "storage/settings.json" << QByteArray("{\"instanceLocation\":\"/srv/ftb\"}")
                                 << "/srv/ftb" << QString();
        QTest::newRow("bin as the fall-back")
            << "bin/settings.json" << QByteArray("{\"instanceLocation\":\"/x\"}") << "/x" << QString();
        // The text is matched as it is logged, spelling included.
        QTest::newRow("none") << QString() << QByteArray() << QString() << "The ftb app setings doesn't exist.";
        // Valid JSON with a value of the wrong type ends like broken JSON: an empty path and the
        // same log line, not the number turned into text.
        QTest::newRow("a number") << "storage/settings.json" << QByteArray("{\"instanceLocation\":3}") << QString()
                                  << "Could not read ftb settings file:";
        QTest::newRow("not JSON") << "storage/settings.json" << QByteArray("{") << QString()
                                  << "Could not read ftb settings file:";
    }
    void settingsNameTheInstanceFolder()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        // Checked before anything is written, since the fixture files are placed below .ftba by
        // hand and would be missed if the root were elsewhere.
        QCOMPARE(FTBImportAPP::getFTBRoot(), QDir(m_home->path()).filePath(".ftba"));
        if (!file.isEmpty())
            writeFile(m_home->filePath(".ftba/" + file), content);
        LogCapture log;
        QCOMPARE(FTBImportAPP::getDynamicPath(), expected);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    // Both files are valid and name different folders, so the result shows which one was read. The
    // bin file counts only when the storage one is missing, as in the fall-back row above.
    void storageWinsOverBin()
    {
        writeFile(m_home->filePath(".ftba/storage/settings.json"), "{\"instanceLocation\":\"/storage\"}");
        writeFile(m_home->filePath(".ftba/bin/settings.json"), "{\"instanceLocation\":\"/bin\"}");
        QCOMPARE(FTBImportAPP::getDynamicPath(), QString("/storage"));
    }

    void instanceRecordsAreRead()
    {
        QJsonObject object = ftbAppInstanceJson();
        object["jvmArgs"] = "-Xss4m";
        // JSON numbers are doubles here. Whole numbers up to 2^53 are exact in a double, so this
        // value reaches the qint64 below without rounding.
        object["totalPlayTime"] = 3000000000.0;
        writeInstance(object);
        const FTBImportAPP::Modpack pack = FTBImportAPP::parseDirectory(instance());
        QCOMPARE(pack.path, instance());
        QCOMPARE(pack.uuid, QString("0b1c"));
        QCOMPARE(pack.id, 5);
        QCOMPARE(pack.versionId, 12);
        QCOMPARE(pack.mcVersion, QString("1.20.1"));
        // Past the 32-bit range: about 35 days of play.
        QCOMPARE(pack.totalPlayTime, qint64(3000000000));
        QCOMPARE(pack.jvmArgs.toString(), QString("-Xss4m"));
        QCOMPARE(pack.loaderType, std::optional(ModPlatform::Forge));
        QCOMPARE(pack.loaderVersion, QString("47.2.0"));
        // Neither folder.jpg nor a logo file was written, and the record is still complete: a
        // missing icon does not reject the instance.
        QVERIFY(pack.icon.isNull());
    }

    // Type 0 stands for no recognised loader, because the slot turns an empty optional into 0.
    // This works as long as the enumerators used in the rows are not 0 themselves.
    void loaderTexts_data()
    {
        QTest::addColumn<QString>("modLoader");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("version");
        QTest::newRow("forge") << "forge-47.2.0" << int(ModPlatform::Forge) << "47.2.0";
        // Split at the dashes this gives neoforge, 20.4.80 and beta; the third part is dropped.
        QTest::newRow("only the second part is the version")
            << "neoforge-20.4.80-beta" << int(ModPlatform::NeoForge) << "20.4.80";
        QTest::newRow("name lower-cased, version trimmed") << "Fabric-0.15.3 " << int(ModPlatform::Fabric) << "0.15.3";
        // Lower-casing gives " fabric" with its blank, which matches no loader, while the part
        // after the dash is still kept as the version.
        QTest::newRow("a leading blank stays in the name") << " Fabric-0.15.3" << 0 << "0.15.3";
        QTest::newRow("quilt") << "quilt-0.23.1" << int(ModPlatform::Quilt) << "0.23.1";
        // Without a dash there is no second part, and the name alone is not enough: even forge
        // stays unrecognised.
        QTest::newRow("no dash") << "forge" << 0 << "";
        QTest::newRow("empty") << "" << 0 << "";
        QTest::newRow("an unknown loader keeps its version") << "liteloader-1.0" << 0 << "1.0";
    }
    void loaderTexts()
    {
        QFETCH(QString, modLoader);
        QFETCH(int, type);
        QFETCH(QString, version);
        writeInstance(ftbAppInstanceJson(modLoader));
        const FTBImportAPP::Modpack pack = FTBImportAPP::parseDirectory(instance());
        QCOMPARE(pack.path, instance());
        // An unknown loader leaves the optional empty but the pack valid, which is why the path is
        // compared first.
        QCOMPARE(pack.loaderType ? int(*pack.loaderType) : 0, type);
        QCOMPARE(pack.loaderVersion, version);
    }

    // The version file is consulted when modLoader gave no known loader, be it empty or a name
    // such as liteloader. Its targets are walked in order and one of them supplies both type and
    // version.
    void theOlderVersionFileFillsTheLoader_data()
    {
        QTest::addColumn<QString>("modLoader");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("targets");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("version");
        // The first target names the game and no loader, so it has to be passed over for forge to
        // be found.
        const QByteArray gameThenForge =
            R"({"targets":[{"name":"minecraft","version":"1.20.1"},{"name":"forge","version":"47.1.0"}]})";
        QTest::newRow("game then forge") << ""
                                         << ".ftbapp/version.json" << gameThenForge << int(ModPlatform::Forge)
                                         << "47.1.0";
        QTest::newRow("beside instance.json") << ""
                                              << "version.json" << gameThenForge << int(ModPlatform::Forge) << "47.1.0";
        QTest::newRow("an unknown loader's version is replaced")
            << "liteloader-1.0"
            << ".ftbapp/version.json" << QByteArray(R"({"targets":[{"name":"fabric","version":"0.14.0"}]})")
            << int(ModPlatform::Fabric) << "0.14.0";
        // Unlike the name in modLoader, a target's name is not lower-cased: Fabric-0.15.3 is
        // recognised there, Forge is not recognised here.
        QTest::newRow("names are case-sensitive")
            << ""
            << ".ftbapp/version.json" << QByteArray(R"({"targets":[{"name":"Forge","version":"1"}]})") << 0 << "";
        // The minecraft target lacks its version, so the valid forge target behind it is not used.
        // The instance itself is still read, only without a loader.
        QTest::newRow("a broken first target stops the reading")
            << ""
            << ".ftbapp/version.json"
            << QByteArray(R"({"targets":[{"name":"minecraft"},{"name":"forge","version":"1"}]})") << 0 << "";
    }
    void theOlderVersionFileFillsTheLoader()
    {
        QFETCH(QString, modLoader);
        QFETCH(QString, file);
        QFETCH(QByteArray, targets);
        QFETCH(int, type);
        QFETCH(QString, version);
        writeInstance(ftbAppInstanceJson(modLoader));
        writeFile(instance(file), targets);
        const FTBImportAPP::Modpack pack = FTBImportAPP::parseDirectory(instance());
        QCOMPARE(pack.path, instance());
        QCOMPARE(pack.loaderType ? int(*pack.loaderType) : 0, type);
        QCOMPARE(pack.loaderVersion, version);
    }

    // The two files name different loaders, so Quilt as the result shows that the one in .ftbapp
    // is preferred to the one beside instance.json.
    void theVersionFileInFtbappWins()
    {
        writeInstance(ftbAppInstanceJson(""));
        writeFile(instance(".ftbapp/version.json"), R"({"targets":[{"name":"quilt","version":"2"}]})");
        writeFile(instance("version.json"), R"({"targets":[{"name":"forge","version":"1"}]})");
        QCOMPARE(FTBImportAPP::parseDirectory(instance()).loaderType, std::optional(ModPlatform::Quilt));
    }

    // An empty path in the returned record is how a caller learns that a folder holds no instance.
    // The rows differ in whether that is worth a log line.
    void foldersThatAreNoInstances_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logged");
        // Empty content means that the slot writes no file at all. Such a folder is ordinary and
        // must not be logged.
        QTest::newRow("no instance.json") << QByteArray() << QString();
        QJsonObject noUuid = ftbAppInstanceJson();
        noUuid.remove("uuid");
        QTest::newRow("no uuid") << QJsonDocument(noUuid).toJson() << "Couldn't load ftb instance json:";
        QJsonObject textId = ftbAppInstanceJson();
        // The text "5" is not converted to the number 5; the wrong type rejects the whole record.
        textId["id"] = "5";
        QTest::newRow("id as text") << QJsonDocument(textId).toJson() << "Couldn't load ftb instance json:";
        QJsonObject fraction = ftbAppInstanceJson();
        // Play time has to be a whole number, so 1.5 is an error and is not cut to 1.
        fraction["totalPlayTime"] = 1.5;
        QTest::newRow("fractional play time") << QJsonDocument(fraction).toJson() << "Couldn't load ftb instance json:";
        QTest::newRow("not JSON") << QByteArray("{") << "Couldn't load ftb instance json:";
    }
    void foldersThatAreNoInstances()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logged);
        // The folder is made by hand so that it exists in the row without a file as well.
        QDir().mkpath(instance());
        if (!content.isEmpty())
            writeFile(instance("instance.json"), content);
        LogCapture log(true);
        QVERIFY(FTBImportAPP::parseDirectory(instance()).path.isEmpty());
        if (logged.isEmpty())
            QVERIFY2(!log.contains("ftb"), qPrintable(log.text()));
        else
            QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    // The name exists but belongs to a folder, so a test for existence alone would not be enough
    // to take it for a record.
    void anInstanceJsonFolderIsNoInstance()
    {
        QDir().mkpath(instance("instance.json"));
        QVERIFY(FTBImportAPP::parseDirectory(instance()).path.isEmpty());
    }

    // The first byte of the container gives the type, here 0 for PNG, 1 for JPG and 3 for WebP,
    // and the picture's bytes follow. An invalid QSize as the expected size means that no image
    // comes back.
    void logoTypes_data()
    {
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QString>("logged");
        QTest::newRow("png") << QByteArray(1, 0) + ftbAppImage("PNG") << QSize(6, 4) << QString();
        QTest::newRow("jpg") << QByteArray(1, 1) + ftbAppImage("JPG") << QSize(6, 4) << QString();
        QTest::newRow("webp") << QByteArray(1, 3) + ftbAppImage("WEBP") << QSize(6, 4) << QString();
        // 256 by 512 is divided by 4 to give 64 by 128: the longer side comes down to 128 and the
        // proportions are kept.
        QTest::newRow("a large one fits the icon size")
            << QByteArray(1, 0) + ftbAppImage("PNG", Qt::red, QSize(256, 512)) << QSize(64, 128) << QString();
        // A file of no bytes lacks even the type, which is reported apart from a type that is
        // present but unknown.
        QTest::newRow("empty") << QByteArray() << QSize() << "Missing FTB image type header at";
        QTest::newRow("type 7") << QByteArray(1, 7) + ftbAppImage("PNG") << QSize()
                                << "Don't recognize FTB image type 0x7";
        QTest::newRow("no image under the jpg type")
            << QByteArray(1, 1) + QByteArray("not an image") << QSize() << "is not valid";
    }
    void logoTypes()
    {
        QFETCH(QByteArray, logo);
        QFETCH(QSize, decoded);
        QFETCH(QString, logged);
        writeFile(instance(".ftbapp/logo"), logo);
        LogCapture log(true);
        const QImage icon = FTBImportAPP::loadFTBIcon(instance(".ftbapp/logo"));
        // A null QImage reports 0 by 0 while a default QSize is -1 by -1, so the expected value is
        // translated before the comparison.
        QCOMPARE(icon.size(), decoded.isValid() ? decoded : QSize(0, 0));
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    void folderJpgWinsOverTheLogo()
    {
        writeInstance(ftbAppInstanceJson());
        writeFile(instance("folder.jpg"), ftbAppImage("JPG"));
        // This logo would log an unknown image type if it were read. The missing log line below
        // thus shows that it is left alone once folder.jpg was found.
        writeFile(instance(".ftbapp/logo"), QByteArray(1, 7));
        LogCapture log(true);
        QCOMPARE(FTBImportAPP::parseDirectory(instance()).icon.size(), QSize(6, 4));
        QVERIFY(!log.contains("FTB image type"));
    }
};

QUILL_GUI_TEST(FTBAppInstanceTest)
#include "FTBAppInstanceTest.moc"
