/*
 * Runs the built launcher as a child process against a loopback server and follows it from
 * outside, through its error output, the files in its data folder and the paths it requests. Each
 * test sets up the service and publishes the index before it starts the launcher, because the
 * config file has to carry the service's address. Waits poll with a time limit, since the launcher
 * works at its own pace.
 */
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "FakeTranslationService.h"
#include "LauncherProcess.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/FileIO.h"

namespace {
// Meant to be polled. Reading empties the process's buffer, so each piece is added to
// launcher.errors; text that arrived during an earlier wait can still be found, and its position
// compared.
bool sawError(LauncherProcess& launcher, const QByteArray& text)
{
    launcher.errors += launcher.process.readAllStandardError();
    return launcher.errors.contains(text);
}
}  // namespace

// The launcher's start-up with its translations: the index comes from the hidden override address, the
// stored language's file follows it, and a later start without the service shows that language at once.
class TranslationsStartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without the program all tests here are skipped, not failed.
        if (!QFileInfo(launcherProgramPath()).isExecutable())
            QSKIP("the launcher program is not built");
    }

    void theStoredLanguageIsFetchedAndShownOfflineNextTime()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        FakeTranslationService service(server);
        const QByteArray qm = TranslationFiles::compiledQm({{"MainWindow", "Add", QString::fromUtf8("Hinzufügen")}});
        QVERIFY(!qm.isEmpty());
        service.addLanguage("de", qm);
        service.publishIndex();

        LauncherHome home;
        const QString data = home.path("d");
        QVERIFY(QDir().mkpath(data));
        writeFixtureFile(data + "/quillmere-launcher.cfg",
                         "Language=de\nTranslationsURLOverride=" + service.baseUrl().toUtf8() + "\n");
        {
            // The inner block destroys this first launcher before the config is rewritten and a
            // second one starts on the same data folder.
            LauncherProcess launcher(home, {"--dir", data});
            QTRY_VERIFY_WITH_TIMEOUT(sawError(launcher, "<> Translations loaded."), 20000);
            QVERIFY2(launcher.errors.contains("Your language is \"de\""), launcher.errors.constData());
            // Nothing of the language is on disk yet: it takes effect when its file has come.
            QTRY_COMPARE_WITH_TIMEOUT(readFile(data + "/translations/ovx_de.qm"), qm, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(sawError(launcher, "Loading Application Language File for \"de\""), 20000);
            QCOMPARE(service.requestedPaths().first(), service.basePath() + "index_v2.json");
            QVERIFY(service.requestedPaths().contains(service.basePath() + "de/ovx_de.qm"));
        }

        // The service is gone; the language still shows from the start.
        server.clearLog();
        // The new address leads away from the test's server, so the language can only come from
        // the file that the first start left in the data folder.
        writeFixtureFile(data + "/quillmere-launcher.cfg",
                         "Language=de\nTranslationsURLOverride=http://127.0.0.1:1/\n");
        LauncherProcess offline(home, {"--dir", data});
        QTRY_VERIFY_WITH_TIMEOUT(sawError(offline, "<> Translations loaded."), 20000);
        const qsizetype loaded = offline.errors.indexOf("Loading Application Language File for \"de\"");
        // indexOf() gives -1 for missing text, which would pass the order check below, so presence
        // is checked first.
        QVERIFY2(loaded >= 0, offline.errors.constData());
        QVERIFY(loaded < offline.errors.indexOf("<> Translations loaded."));
    }

    void anEmptyLanguageOpensTheWizardAndBecomesTheSystemLanguage()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        FakeTranslationService service(server);
        // Two languages are offered, so ending up with "de" shows that the system's language was
        // followed and not simply the only entry taken.
        service.addLanguage("de", TranslationFiles::compiledQm({{"MainWindow", "Add", "Dazu"}}));
        service.addLanguage("fr", TranslationFiles::compiledQm({{"MainWindow", "Add", "Ajouter"}}));
        service.publishIndex();

        LauncherHome home;
        const QString data = home.path("d");
        QVERIFY(QDir().mkpath(data));
        writeFixtureFile(data + "/quillmere-launcher.cfg",
                         "Language=\nTranslationsURLOverride=" + service.baseUrl().toUtf8() + "\n");
        QProcessEnvironment german;
        // LC_ALL overrides LANG, so both are set to keep the test's own locale out.
        german.insert("LANG", "de_DE.UTF-8");
        german.insert("LC_ALL", "de_DE.UTF-8");
        LauncherProcess launcher(home, {"--dir", data}, launcherProgramPath(), german);
        // The line break in the searched text keeps a longer code such as de_AT from matching.
        QTRY_VERIFY_WITH_TIMEOUT(readFixtureFile(data + "/quillmere-launcher.cfg").contains("Language=de\n"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sawError(launcher, "Loading Application Language File for \"de\""), 20000);
        // The setup wizard asks first; the main window waits for it.
        QVERIFY(!launcher.errors.contains("<> Main window shown."));
    }
};

QUILL_TEST(TranslationsStartTest)
#include "TranslationsStartTest.moc"
