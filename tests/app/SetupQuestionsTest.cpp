/*
 * Checks which start-up questions SetupQuestions::ask() leaves open for a given build, set of
 * stored settings and host name. A test hands its config text to SetupSettingsFixture, which
 * writes it to a temporary folder, loads it and registers the global settings on top. The test
 * then calls ask() and reads the flags of the result. Where a test changes a setting and asks
 * again, it works on the same settings object, so each answer depends on the values stored before
 * it.
 */
#include <QTemporaryDir>
#include <QTest>

#include "ResolvesHere.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/GlobalSettings.h"
#include "app/LauncherSettingsObject.h"
#include "app/SetupQuestions.h"
#include "filesystem/FileIO.h"
#include "modplatform/PlatformRegistry.h"
#include "tasks/DurableWrites.h"

namespace {
// Launcher settings at their defaults plus the given stored values, over a temporary file.
struct SetupSettingsFixture
{
    explicit SetupSettingsFixture(const QByteArray& cfg = {})
    {
        const QString cfgPath = data.filePath("quillmere-launcher.cfg");
        writeFixtureFile(cfgPath, cfg);
        {
            // The guard lives for this block alone: it covers building the settings and their
            // secret store on this thread, and has ended before the global settings are
            // registered.
            const MainThreadCheck::AllowedHere fixture;
            settings = std::make_unique<LauncherSettingsObject>(
                QStringList{cfgPath}, std::make_unique<SecretStore>(data.filePath("user.key")));
        }
        const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
        registerGlobalSettings(settings.get(), {nullptr, QString(), 3000, &platforms});
    }
    // The settings' last saves land before their folder goes.
    ~SetupSettingsFixture()
    {
        // Members are destroyed only after this body has run. Without the explicit reset the wait
        // below would happen while the settings object still lives, and could miss a save made as
        // it goes.
        settings.reset();
        DurableWrites::waitForAll(10000);
    }
    Q_DISABLE_COPY_MOVE(SetupSettingsFixture)

    SetupQuestions ask(SetupQuestions::Build build, const QString& host = "this-host")
    {
        // Two theme ids count as known here, so a stored "nosuch" is unknown.
        return SetupQuestions::ask(
            build, settings.get(), [](const QString& id) { return id == "pe_colored" || id == "pe_dark"; },
            resolvesHere, host);
    }

    // Declared before settings, so that even in member order the folder is destroyed last.
    QTemporaryDir data;
    std::unique_ptr<LauncherSettingsObject> settings;
};

// The first flag marks a build with the updater, the second a build that can download Java.
const SetupQuestions::Build plainBuild{false, false};
const SetupQuestions::Build javaDownloadBuild{false, true};
}  // namespace

class SetupQuestionsTest : public QObject
{
    Q_OBJECT
private slots:
    void updaterBuildsAndLocalModeAskNothing_data()
    {
        // Both rows store an unknown icon theme, which opens a question in a plain build, so
        // silence shows that the build or the local mode decided.
        QTest::addColumn<bool>("updater");
        QTest::addColumn<QByteArray>("cfg");
        QTest::newRow("updater build") << true << QByteArray("IconTheme=nosuch\nLanguage=\n");
        QTest::newRow("community local mode") << false << QByteArray("IconTheme=nosuch\nQuillmereLocalMode=true\n");
    }
    void updaterBuildsAndLocalModeAskNothing()
    {
        QFETCH(bool, updater);
        QFETCH(QByteArray, cfg);
        SetupSettingsFixture f(cfg);
        const SetupQuestions open = f.ask({updater, false});
        QVERIFY(!open.any());
        // Nothing was read far enough to store the host name.
        QVERIFY(f.settings->get("LastHostname").toString().isEmpty());
    }

    void onlyAnUnknownIconThemeAsksForTheTheme()
    {
        // IgnoreJavaWizard keeps the Java question closed, which would otherwise be open because
        // no host name is stored yet.
        SetupSettingsFixture f("IconTheme=nosuch\nIgnoreJavaWizard=true\n");
        const SetupQuestions open = f.ask(plainBuild);
        QVERIFY(open.iconTheme);
        QVERIFY(!open.language && !open.java && !open.automaticJava && !open.pasteService);
    }

    void javaQuestionFollowsTheComputer()
    {
        SetupSettingsFixture f("AutomaticJavaDownload=false\nJavaPath=/no/such/java\n");
        QVERIFY(f.ask(plainBuild, "first-host").java);
        // Asking stores nothing: on a new computer the question stays open until its page answers it.
        QVERIFY(f.settings->get("LastHostname").toString().isEmpty());
        // /bin/sh serves as a program that exists. The question stays open all the same, because
        // the stored host name is still empty and so differs from "first-host".
        f.settings->set("JavaPath", "/bin/sh");
        QVERIFY(f.ask(plainBuild, "first-host").java);
        // Answered on this computer: open only while the Java path finds no program.
        f.settings->set("LastHostname", "first-host");
        QVERIFY(!f.ask(plainBuild, "first-host").java);
        f.settings->set("JavaPath", "/no/such/java");
        QVERIFY(f.ask(plainBuild, "first-host").java);
        f.settings->set("JavaPath", "/bin/sh");
        // The path resolves, but the stored name is "first-host", so the changed computer alone
        // reopens the question.
        QVERIFY(f.ask(plainBuild, "second-host").java);
    }

    void automaticJavaQuestion_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("java");
        QTest::addColumn<bool>("automaticJava");
        QTest::newRow("automatic download on: neither") << QByteArray("AutomaticJavaDownload=true\n") << false << false;
        QTest::newRow("java wizard ignored, never asked: automatic")
            << QByteArray("AutomaticJavaDownload=false\nAutomaticJavaSwitch=false\nIgnoreJavaWizard=true\n") << false
            << true;
        QTest::newRow("already asked")
            << QByteArray(
                   "AutomaticJavaDownload=false\nIgnoreJavaWizard=true\nUserAskedAboutAutomaticJavaDownload=true\n")
            << false << false;
        // With no stored host name the Java question is open, and it holds back the automatic one:
        // a user gets at most one of the two in these rows.
        QTest::newRow("java question open wins") << QByteArray("AutomaticJavaDownload=false\n") << true << false;
    }
    void automaticJavaQuestion()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, java);
        QFETCH(bool, automaticJava);
        SetupSettingsFixture f(cfg);
        const SetupQuestions open = f.ask(javaDownloadBuild);
        QCOMPARE(open.java, java);
        QCOMPARE(open.automaticJava, automaticJava);
    }

    void languageAndPasteQuestions()
    {
        SetupSettingsFixture f("Language=\nIgnoreJavaWizard=true\n");
        QVERIFY(f.ask(plainBuild).language);
        QVERIFY(!f.ask(plainBuild).pasteService);
        f.settings->set("Language", "de");
        // The question was closed while PastebinURL had its default; storing an address opens it.
        f.settings->set("PastebinURL", "https://paste.example/");
        const SetupQuestions open = f.ask(plainBuild);
        QVERIFY(!open.language);
        QVERIFY(open.pasteService);
    }
};

QUILL_GUI_TEST(SetupQuestionsTest)
#include "SetupQuestionsTest.moc"
#include "util/MainThreadCheck.h"
