/*
 * Loads settings files the way a start does and checks what comes out: defaults, values stored
 * under older names, repaired or refused values, the size of the log, and secrets that must not
 * stay readable. A test seeds a file through GlobalSettingsFixture, calls load(), and compares
 * what the settings object returns; the secret tests also look at the file on disk and at the
 * logs. Calling load() again on the same fixture plays the next start, with the settings object
 * reset first. Saves land on a pool, so the file is read back only after they have settled.
 */
#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "FakePlatform.h"
#include "LogCapture.h"
#include "SecretKeyRead.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "WritesSettled.h"
#include "app/GlobalSettings.h"
#include "app/LauncherLog.h"
#include "app/LauncherSettingsObject.h"
#include "filesystem/FileIO.h"
#include "logs/LogModel.h"
#include "modplatform/PlatformRegistry.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// Handed to registerGlobalSettings() as the address of paste type 0. A stored PastebinURL equal to
// it is not taken for a server of the user's own.
const QString pasteType0Base = "https://files.example.org";

// A data folder with a settings file, registered the way start-up does it.
struct GlobalSettingsFixture
{
    // A null array writes no file, as on a first start; an empty but non-null one, such as "",
    // writes an empty file.
    explicit GlobalSettingsFixture(const QByteArray& cfg)
    {
        cfgPath = data.filePath("quillmere-launcher.cfg");
        keyPath = data.filePath("config/user.key");
        if (!cfg.isNull())
            writeFixtureFile(cfgPath, cfg);
    }
    // As a new process would, once the saves of the last load have landed; null platforms: the built-in ones.
    LauncherSettingsObject* load(LogModel* logModel = nullptr, const ModPlatform::PlatformRegistry* platforms = nullptr)
    {
        if (!platforms)
            platforms = &builtInPlatforms;
        DurableWrites::waitForAll(10000);
        auto secrets = std::make_unique<SecretStore>(keyPath);
        // The key is read while the store is still owned here, since the next block moves it away.
        // On failure the caller gets null and the settings member keeps what it held.
        if (!secretKeyReadAhead(*secrets))
            return nullptr;
        {
            // The allowance ends with this block: building the settings object is covered by it,
            // the registration below is not.
            const MainThreadCheck::AllowedHere fixture;
            // The new object is built before the assignment destroys the old one. A test that
            // wants the old one gone first must reset the member itself.
            settings = std::make_unique<LauncherSettingsObject>(QStringList{cfgPath}, std::move(secrets));
        }
        registerGlobalSettings(settings.get(), {logModel, pasteType0Base, 3000, platforms});
        // Registration can cause saves of its own, for instance when a clear secret gets sealed,
        // so the file is at rest before a test looks at it or removes the key.
        writesSettled();
        return settings.get();
    }
    // Once the saves asked for so far have landed: they are written on the pool, after the secret key was read
    // or made there.
    QByteArray fileText() const
    {
        writesSettled();
        return readFixtureFile(cfgPath);
    }

    QTemporaryDir data;
    QString cfgPath;
    QString keyPath;
    const ModPlatform::PlatformRegistry builtInPlatforms = ModPlatform::PlatformRegistry::builtIn();
    // Declared last and so destroyed first, while the platforms and the temporary folder it works
    // with still exist.
    std::unique_ptr<LauncherSettingsObject> settings;
};
}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Every test builds its own fixture, so no folder, key or setting carries over from
// one row to the next.
class GlobalSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The file holds two values under older names, ModsDir and MCWindowWidth, which must be
    // readable under the current ones. What is checked after those two is absent from the file and
    // so comes from registration.
    void defaultsAndOlderKeys()
    {
        GlobalSettingsFixture fixture("ModsDir=/m\nMCWindowWidth=1024\n");
        auto* settings = fixture.load();
        QCOMPARE(settings->get("CentralModsDir").toString(), QString("/m"));
        QCOMPARE(settings->get("MinecraftWinWidth").toInt(), 1024);
        QCOMPARE(settings->get("IconTheme").toString(), QString("pe_colored"));
        QCOMPARE(settings->get("Language").toString(), QString("fr"));
        QCOMPARE(settings->get("PastebinType").toInt(), 3);
        QCOMPARE(settings->get("MaxMemAlloc").toInt(), 2000);
        QCOMPARE(settings->get("Env").toString(), QString("{}"));
        // Which font is the default is left open; only an empty name fails.
        QVERIFY(!settings->get("ConsoleFont").toString().isEmpty());
        QVERIFY(settings->contains("WorldManagementGeometry"));
        QVERIFY(settings->contains("TechnicClientID"));
    }

    // Without a stored AutomaticJavaSwitch, its value follows from JavaPath: a chosen Java turns
    // it off, an empty or absent path leaves it on.
    void automaticJavaFollowsChosenJava_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("java chosen") << QByteArray("JavaPath=/usr/bin/java\n") << false;
        QTest::newRow("java empty") << QByteArray("JavaPath=\n") << true;
        QTest::newRow("no file") << QByteArray() << true;
        // The path alone would give false, so true here can only come from the stored flag.
        QTest::newRow("explicit flag wins") << QByteArray("JavaPath=/j\nAutomaticJavaSwitch=true\n") << true;
    }
    void automaticJavaFollowsChosenJava()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, automatic);
        GlobalSettingsFixture fixture(cfg);
        QCOMPARE(fixture.load()->get("AutomaticJavaSwitch").toBool(), automatic);
    }

    void pasteServiceRepairs_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("oldUrl");
        // An older PastebinURL that names another server becomes type 0 with that server as custom
        // base, and the old key then reads empty.
        QTest::newRow("other server") << QByteArray("PastebinURL=https://paste.example.net\n") << 0
                                      << "https://paste.example.net"
                                      << "";
        // The old address is the one type 0 uses anyway, so nothing moves: type 2 stays, the
        // custom base stays empty and PastebinURL keeps its value.
        QTest::newRow("type-0 default") << ("PastebinURL=" + pasteType0Base.toUtf8() + "\nPastebinType=2\n") << 2 << ""
                                        << pasteType0Base;
        // A type out of range falls back to 3, and the custom base goes with it, since it was
        // meant for a different service.
        QTest::newRow("type 7") << QByteArray("PastebinType=7\nPastebinCustomAPIBase=https://x\n") << 3 << ""
                                << "";
        QTest::newRow("type -1") << QByteArray("PastebinType=-1\nPastebinCustomAPIBase=https://x\n") << 3 << ""
                                 << "";
        // QVariant's toInt() makes 0 of this text, and 0 is a valid type as the first row shows. A
        // bare conversion would therefore yield type 0 instead of the default 3.
        QTest::newRow("type text") << QByteArray("PastebinType=abc\n") << 3 << ""
                                   << "";
        // A valid type keeps its custom base, which shows that the repair above leaves good pairs
        // alone.
        QTest::newRow("type 1 kept") << QByteArray("PastebinType=1\nPastebinCustomAPIBase=https://x\n") << 1
                                     << "https://x"
                                     << "";
    }
    void pasteServiceRepairs()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(int, type);
        QFETCH(QString, base);
        QFETCH(QString, oldUrl);
        GlobalSettingsFixture fixture(cfg);
        auto* settings = fixture.load();
        QCOMPARE(settings->get("PastebinType").toInt(), type);
        QCOMPARE(settings->get("PastebinCustomAPIBase").toString(), base);
        QCOMPARE(settings->get("PastebinURL").toString(), oldUrl);
    }

    void addressOverridesMustBeWeb_data()
    {
        QTest::addColumn<QString>("value");
        // Empty means the override is refused and reads back empty. For the other rows the test
        // expects the stored text itself, unchanged.
        QTest::addColumn<QString>("kept");
        QTest::newRow("ftp") << "ftp://meta.example.org/"
                             << "";
        QTest::newRow("not a url") << "just words"
                                   << "";
        QTest::newRow("upper-case scheme") << "HTTPS://meta.example.org/"
                                           << "HTTPS://meta.example.org/";
        QTest::newRow("https") << "https://meta.example.org/v1/"
                               << "https://meta.example.org/v1/";
        QTest::newRow("http") << "http://127.0.0.1:8080/"
                              << "http://127.0.0.1:8080/";
    }
    void addressOverridesMustBeWeb()
    {
        QFETCH(QString, value);
        QFETCH(QString, kept);
        // One value goes under nine address keys, so a key registered without the check fails its
        // own comparison below.
        GlobalSettingsFixture fixture(
            "MetaURLOverride=" + value.toUtf8() + "\nResourceURL=" + value.toUtf8() +
            "\nModrinthAPIURLOverride=" + value.toUtf8() + "\nFlameAPIURLOverride=" + value.toUtf8() +
            "\nSessionServerURLOverride=" + value.toUtf8() + "\nTranslationsURLOverride=" + value.toUtf8() +
            "\nATLauncherDownloadURLOverride=" + value.toUtf8() + "\nATLauncherAPIURLOverride=" + value.toUtf8() +
            "\nFTBAPIURLOverride=" + value.toUtf8() + "\n");
        auto* settings = fixture.load();
        // QUrl lower-cases the scheme, so an upper-case one counts as web.
        const QString expected = kept.isEmpty() ? QString() : value;
        QCOMPARE(settings->get("MetaURLOverride").toString(), expected);
        // Stored as ResourceURL above and read under the newer name, so the check must also hold
        // for a value taken over from an older key.
        QCOMPARE(settings->get("ResourceURLOverride").toString(), expected);
        QCOMPARE(settings->get("ModrinthAPIURLOverride").toString(), expected);
        QCOMPARE(settings->get("FlameAPIURLOverride").toString(), expected);
        QCOMPARE(settings->get("SessionServerURLOverride").toString(), expected);
        QCOMPARE(settings->get("TranslationsURLOverride").toString(), expected);
        QCOMPARE(settings->get("ATLauncherDownloadURLOverride").toString(), expected);
        QCOMPARE(settings->get("ATLauncherAPIURLOverride").toString(), expected);
        QCOMPARE(settings->get("FTBAPIURLOverride").toString(), expected);
    }

    void launcherLogSizedFromSettings_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<bool>("warns");
        QTest::newRow("default") << QByteArray() << 100000 << false;
        QTest::newRow("stored") << QByteArray("ConsoleMaxLines=250\n") << 250 << false;
        QTest::newRow("non-number") << QByteArray("ConsoleMaxLines=lots\n") << 100000 << true;
        // A number below 1 is raised to 1 without a warning, unlike text, which is reported and
        // replaced by 100000.
        QTest::newRow("zero") << QByteArray("ConsoleMaxLines=0\n") << 1 << false;
        QTest::newRow("negative") << QByteArray("ConsoleMaxLines=-20\n") << 1 << false;
    }
    void launcherLogSizedFromSettings()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(int, capacity);
        QFETCH(bool, warns);
        // With the stop turned off, a full log goes on taking lines instead of ending with a
        // notice. The added line also means that a file is written even for the row whose cfg is
        // null.
        GlobalSettingsFixture fixture(cfg + "ConsoleOverflowStop=false\n");
        LogModel model;
        // Qt Test fails a test whose announced message never comes, so this demands the warning as
        // well as hiding it. It must be announced before load(), which triggers it.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, "ConsoleMaxLines has nonsensical value, defaulting to 100000");
        fixture.load(&model);
        QCOMPARE(model.getMaxLines(), capacity);
        model.append(MessageLevel::Info, "a");
        model.append(MessageLevel::Info, "b");
        // With capacity 1 the second line pushes out the first and one row is left; with 250 both
        // stay.
        QCOMPARE(model.rowCount(), std::min(capacity, 2));
        QVERIFY(!model.isOverFlow());
    }

    // No ConsoleOverflowStop is stored, so the default applies and the log stops when full. With a
    // capacity of 2, the second append fills the last row, which shows the notice in place of "b".
    void overflowMessageNamesCapacity()
    {
        GlobalSettingsFixture fixture("ConsoleMaxLines=2\n");
        LogModel model;
        fixture.load(&model);
        model.append(MessageLevel::Info, "a");
        model.append(MessageLevel::Info, "b");
        QCOMPARE(model.data(model.index(1)).toString(),
                 QString("Cannot display this log since the log length surpassed 2 lines."));
    }

    void clearSecretIsSealedAndNeverLogged()
    {
        GlobalSettingsFixture fixture("ProxyPassword=s3cr3tXYZ\nCFKeyOverride=cf-key-123\nModrinthToken=mrp_tok\n");
        const QString errPath = fixture.data.filePath("stderr.txt");
        // Keeps the real stderr so it can be put back. No check runs until then, because a failing
        // one returns at once and would leave the process writing into the file.
        const int savedErr = dup(STDERR_FILENO);
        const int errFile = ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errFile, STDERR_FILENO);
        ::close(errFile);
        LogModel model;
        // A start-up step, before any window.
        auto logFile = [&] {
            // The lambda confines the allowance to opening the log file; the steps after it run
            // under the normal check.
            const MainThreadCheck::AllowedHere startUp;
            return LauncherLog::openCurrent(fixture.data.path());
        }();
        // Gets a plain pointer, so logFile stays the owner and has to outlive the installation. It
        // is in place before load() so that messages logged while loading are captured too.
        auto installation = std::make_unique<LauncherLog::Installation>(logFile.get(), &model);

        auto* settings = fixture.load(&model);
        const QString proxyPass = settings->get("ProxyPass").toString();
        // Covers a secret set while running, besides those found in the file. The replaced mrp_tok
        // is searched for below as well.
        settings->set("ModrinthToken", "mrp_new");

        // A harmless marker. Finding it in the log file later proves that logging was captured,
        // since an empty log would pass the searches for secrets just as well.
        qInfo() << "settings loaded";
        installation.reset();
        // Text still buffered in stdio would otherwise reach the real stderr after the switch and
        // escape the search.
        std::fflush(stderr);
        dup2(savedErr, STDERR_FILENO);
        ::close(savedErr);

        QCOMPARE(proxyPass, QString("s3cr3tXYZ"));
        QCOMPARE(settings->get("FlameKeyOverride").toString(), QString("cf-key-123"));
        QCOMPARE(settings->getSetting("ModrinthToken")->get().toString(), QString("mrp_new"));
        const QByteArray file = fixture.fileText();
        for (const QByteArray secret : {"s3cr3tXYZ", "cf-key-123", "mrp_tok", "mrp_new"}) {
            QVERIFY2(!file.contains(secret), file.constData());
            QVERIFY(!readFixtureFile(errPath).contains(secret));
            QVERIFY(!readFixtureFile(logFile->fileName()).contains(secret));
            QVERIFY(!model.toPlainText().toUtf8().contains(secret));
        }
        // The value moved to ProxyPass, so even the older key name must be gone from the file.
        QVERIFY(!file.contains("ProxyPassword"));
        QVERIFY2(file.contains("sealed:v1:"), file.constData());
        QVERIFY(readFixtureFile(logFile->fileName()).contains("settings loaded"));

        // The next start reads the sealed values back.
        fixture.settings.reset();
        QCOMPARE(fixture.load()->get("ProxyPass").toString(), QString("s3cr3tXYZ"));
    }

    // The first secret a player sets finds no key yet: it reads back at once, and lands sealed once the key was
    // made on the pool, never by the calling thread.
    void aSecretSetBeforeTheKeyExistsLandsSealed()
    {
        GlobalSettingsFixture fixture("");
        auto* settings = fixture.load();
        // Loading a file without secrets makes no key, which is the starting state this test
        // depends on.
        QVERIFY(!QFileInfo::exists(fixture.keyPath));
        // Starts listening before the secret is set, so a main-thread warning raised by set() or
        // by the save after it would be caught.
        LogCapture log;
        settings->set("ProxyPass", "s3cr3tXYZ");
        QCOMPARE(settings->get("ProxyPass").toString(), QString("s3cr3tXYZ"));
        const QByteArray file = fixture.fileText();
        QVERIFY2(!file.contains("s3cr3tXYZ"), file.constData());
        QVERIFY2(file.contains("sealed:v1:"), file.constData());
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        // Masks out two bits and expects neither: the key file must not be readable by group or
        // others.
        QCOMPARE(QFileInfo(fixture.keyPath).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());

        fixture.settings.reset();
        QCOMPARE(fixture.load()->get("ProxyPass").toString(), QString("s3cr3tXYZ"));
    }

    // The key or token of a platform handed in is sealed like the built-in ones'.
    void aRegisteredPlatformsTokenIsSealed()
    {
        GlobalSettingsFixture fixture("FakeToken=fake-tok-1\n");
        auto fake = std::make_shared<FakePlatform>("http://127.0.0.1:1/fake");
        // Naming the setting here is what marks FakeToken as a secret, so it has to happen before
        // load() passes the registry to the registration.
        fake->setSecretSetting({"FakeToken"});
        ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        QVERIFY(platforms.add(fake));
        auto* settings = fixture.load(nullptr, &platforms);
        QCOMPARE(settings->get("FakeToken").toString(), QString("fake-tok-1"));
        const QByteArray file = fixture.fileText();
        QVERIFY2(!file.contains("fake-tok-1"), file.constData());
        QVERIFY2(file.contains("sealed:v1:"), file.constData());
    }

    void secretOfAnotherUserReadsEmpty()
    {
        GlobalSettingsFixture fixture("ProxyPass=s3cr3tXYZ\n");
        // Seals the clear value with a first key and leaves it sealed on disk.
        fixture.load();
        fixture.settings.reset();
        // Without this key file the sealed value can no longer be opened, just as under another
        // user's key. The next load must warn and give an empty value, not the sealed text.
        QFile::remove(fixture.keyPath);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be unsealed"));
        QCOMPARE(fixture.load()->get("ProxyPass").toString(), QString());
        QVERIFY(!fixture.fileText().contains("s3cr3tXYZ"));
    }

    // Without a usable key the clear value an older version left cannot be sealed; it must not be erased.
    void clearSecretStaysWhenItCannotBeSealed()
    {
        GlobalSettingsFixture fixture("ProxyPassword=s3cr3tXYZ\n");
        // A file where the key's folder should be: no key can be read or made.
        const QString keyFolder = QFileInfo(fixture.keyPath).absolutePath();
        // The folder may already exist, and a file of the same name cannot be written until it is
        // gone.
        QDir(keyFolder).removeRecursively();
        writeFixtureFile(keyFolder, "not a folder");
        // Each call covers one message, so both warnings are announced again before the second
        // load.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("secret is not stored"));
        QCOMPARE(fixture.load()->get("ProxyPass").toString(), QString("s3cr3tXYZ"));
        fixture.settings.reset();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("secret is not stored"));
        // The value can only come from the file this time, which proves that the first load left
        // the clear text in place.
        QCOMPARE(fixture.load()->get("ProxyPass").toString(), QString("s3cr3tXYZ"));
    }
};

QUILL_GUI_TEST(GlobalSettingsTest)
#include "GlobalSettingsTest.moc"
