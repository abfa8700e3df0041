/*
 * Exercises TranslationsModel against a temporary folder and a loopback translation service, and
 * checks the effect by what the application then translates, which QLocale is the default and
 * which files and requests result. A test first lays out index, .qm and .po files or publishes
 * them on the service, then calls makeModel(), which reads the folder and the stored language, so
 * files and settings meant for the start must be in place before it. Languages are then picked or
 * fetched, and slow steps are awaited with timeouts. Translators and the default locale belong to
 * the whole process; the fixture's destructor drops the model and resets the locale between tests.
 */
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "TranslationsFixture.h"

namespace {
using Response = LoopbackHttpServer::Response;

// Looks the text up anew at every call, so the result reflects the translators installed at that
// moment. When none of them knows the message, translate() returns the source text, so "Add" means
// that no translation of it is in effect.
QString mainWindowAdd()
{
    return QCoreApplication::translate("MainWindow", "Add");
}

QByteArray germanQm()
{
    return TranslationFiles::compiledQm(
        {{"MainWindow", "Add", QString::fromUtf8("Hinzufügen")}, {"MainWindow", "Quit", "Beenden"}});
}

// Translates the same message as germanQm() with a different word, so the text shown tells which
// of the two files was loaded.
const QByteArray germanPo = "msgctxt \"MainWindow\"\nmsgid \"Add\"\nmsgstr \"Dazutun\"\n";

// The default argument carries the model's own default Qt translations path, which makeModel()
// leaves as it is. The answer depends on the Qt installation the test runs on.
bool qtHasGerman(const TranslationsModel::Services& services = {})
{
    return QFile::exists(services.qtTranslationsPath + "/qt_de.qm");
}

// Every file below the fixture's temporary folder, relative to it.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Hidden files are included so that a stray dot file is listed too; folders themselves are
    // not.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting keeps the list the same from run to run.
    files.sort();
    return files;
}

// Counts the retranslations the application is told of: each installed or removed translator is one.
class LanguageChangeCounter final : public QObject
{
public:
    // A filter on the application object sees the events of other objects as well, and windows can
    // receive LanguageChange too. eventFilter() therefore compares the receiver, or one change
    // could count several times.
    LanguageChangeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++count;
        // Returning false lets the event go on to its receiver; the counter only watches.
        return false;
    }
};
}  // namespace

// Qt Test runs the private slots in turn and calls a slot once per row where a slot of the same
// name with the suffix _data exists. Fixtures are local to a test, so no folder, service or model
// is carried over.
class TranslationActivationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failure in initTestCase() keeps Qt Test from running the other slots, so a missing
    // lrelease is reported once instead of as many wrong translations.
    void initTestCase() { QVERIFY2(!germanQm().isEmpty(), "lrelease makes the compiled fixtures"); }

    void theBuiltinLanguageNeedsNoTranslator()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        TranslationsModel* model = fixture.makeModel();
        // select() has three outcomes: true when the language took effect with success, false when
        // no translator could be installed, and no value when nothing was applied within 10
        // seconds. The built-in language reports true although it needs no file.
        QCOMPARE(fixture.select("en_US"), std::optional<bool>(true));
        QCOMPARE(model->selectedLanguage(), QString("en_US"));
        QCOMPARE(QLocale().name(), QString("en_US"));
        QCOMPARE(mainWindowAdd(), QString("Add"));
        // The setting is changed behind the model's back. Picking the language that is already
        // selected must still apply it again, which is when the new value is read.
        fixture.settings()->set("UseSystemLocale", true);
        QCOMPARE(fixture.select("en_US"), std::optional<bool>(true));
        QCOMPARE(QLocale(), QLocale::system());
    }

    void anUnlistedKeyFallsBackToTheBuiltinLanguage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("unknown") << "zz";
        QTest::newRow("empty") << "";
    }
    void anUnlistedKeyFallsBackToTheBuiltinLanguage()
    {
        QFETCH(QString, key);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        TranslationsModel* model = fixture.makeModel();
        // The capture has to exist before the pick, since the warning is logged while the pick is
        // handled.
        LogCapture log;
        QCOMPARE(fixture.select(key), std::optional<bool>(true));
        QVERIFY(log.contains("Selected invalid language", QtWarningMsg));
        QCOMPARE(model->selectedLanguage(), QString("en_US"));
        // The index a view would highlight must name the fallback as well, not the rejected key.
        QCOMPARE(model->selectedIndex().data(Qt::UserRole).toString(), QString("en_US"));
    }

    void theBestLocalFileIsLoaded_data()
    {
        QTest::addColumn<bool>("compiled");
        QTest::addColumn<bool>("gettext");
        QTest::addColumn<QString>("expected");
        QTest::newRow("compiled file") << true << false << QString::fromUtf8("Hinzufügen");
        QTest::newRow("gettext file wins over the compiled one") << true << true << "Dazutun";
        QTest::newRow("gettext file alone") << false << true << "Dazutun";
        QTest::newRow("listed by the index only") << false << false << "Add";
    }
    void theBestLocalFileIsLoaded()
    {
        QFETCH(bool, compiled);
        QFETCH(bool, gettext);
        QFETCH(QString, expected);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        const QByteArray qm = germanQm();
        fixture.service().addLanguage("de", qm);
        // The index is placed in the folder rather than published, so "de" is listed as soon as
        // the model exists, even in the row that has neither a .qm nor a .po file.
        fixture.write("index_v2.json", fixture.service().indexJson());
        if (compiled)
            fixture.write("ovx_de.qm", qm);
        if (gettext)
            fixture.write("de.po", germanPo);
        TranslationsModel* model = fixture.makeModel();
        const std::optional<bool> installed = fixture.select("de");
        // QVERIFY leaves the function on failure, so the value is dereferenced further down only
        // when there is one. In the row with neither file, the expected value is true only where
        // Qt ships qt_de.qm; in the other three rows it is true regardless.
        QVERIFY(installed);
        QCOMPARE(model->selectedLanguage(), QString("de"));
        QCOMPARE(mainWindowAdd(), expected);
        // QLocale completes a bare language with its default territory, so "de" reads back as
        // "de_DE".
        QCOMPARE(QLocale().name(), QString("de_DE"));
        // Without a file of its own only the framework's translation can take effect.
        QCOMPARE(*installed, compiled || gettext || qtHasGerman());
        // Back to the built-in language: every translator goes.
        QVERIFY(fixture.select("en_US"));
        QCOMPARE(mainWindowAdd(), QString("Add"));
    }

    // A translation update renames the new file over the one in use: a translator that kept the old file mapped
    // would free it when it goes, on the window's thread, and that waits on the disk.
    void anInstalledTranslationKeepsNoFileMapped()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.write("index_v2.json", fixture.service().indexJson());
        fixture.write("ovx_de.qm", germanQm());
        fixture.makeModel();
        QCOMPARE(fixture.select("de"), std::optional<bool>(true));
        // Shows that the translator is in use while the mappings are read; otherwise a missing
        // mapping would prove nothing.
        QCOMPARE(mainWindowAdd(), QString::fromUtf8("Hinzufügen"));
        // On Linux this file lists the memory mappings of the running process, including the path
        // of each mapped file.
        QFile maps("/proc/self/maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.isEmpty());
        // The maps name files by their real path.
        const QString file = QFileInfo(fixture.file("ovx_de.qm")).canonicalFilePath();
        // canonicalFilePath() is empty for a file that does not exist, and an empty pattern is
        // found in any text, so the check below would then fail for the wrong reason.
        QVERIFY(!file.isEmpty());
        QVERIFY2(!mapped.contains(QFile::encodeName(file)), mapped.constData());
    }

    void aBrokenGettextFileIsNotInstalled()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.write("index_v2.json", fixture.service().indexJson());
        // The entry has a msgstr but no msgid, so it cannot be loaded. No language was added to
        // the index, so "xx" is known through this local file alone.
        fixture.write("xx.po", "msgctxt \"MainWindow\"\nmsgstr \"broken\"\n");
        TranslationsModel* model = fixture.makeModel();
        LogCapture log;
        QCOMPARE(fixture.select("xx"), std::optional<bool>(false));
        QVERIFY(log.contains("Loading Application Language File failed.", QtCriticalMsg));
        // Unlike an unlisted key, a listed language whose file fails to load stays selected; only
        // the applied signal reports false.
        QCOMPARE(model->selectedLanguage(), QString("xx"));
    }

    void regionalStandardsSwitchWithoutTouchingTranslators()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.write("index_v2.json", fixture.service().indexJson());
        fixture.write("ovx_de.qm", germanQm());
        TranslationsModel* model = fixture.makeModel();
        QVERIFY(fixture.select("de"));
        model->setUseSystemLocale(true);
        QCOMPARE(fixture.settings()->get("UseSystemLocale").toBool(), true);
        // The locale is compared straight after the setter, without running the event loop, so the
        // switch has to happen within the call.
        QCOMPARE(QLocale(), QLocale::system());
        QCOMPARE(mainWindowAdd(), QString::fromUtf8("Hinzufügen"));
        model->setUseSystemLocale(false);
        QCOMPARE(fixture.settings()->get("UseSystemLocale").toBool(), false);
        QCOMPARE(QLocale().name(), QString("de_DE"));
        QCOMPARE(mainWindowAdd(), QString::fromUtf8("Hinzufügen"));
    }

    void aPickedLanguageIsFetchedCheckedAndInstalled()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        const QByteArray qm = germanQm();
        fixture.service().addLanguage("de", qm);
        fixture.service().publishIndex();
        TranslationsModel* model = fixture.makeModel();
        // Nothing asks for the index here: the folder has none, and makeModel() leaves
        // fetchMissingIndex on, so the model fetches it by itself.
        QTRY_VERIFY_WITH_TIMEOUT(model->findLanguageAsOptional("de"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingIndex(), 10000);
        model->selectLanguage("de");
        model->updateLanguage("de");
        // The flag is already up when updateLanguage() returns, as onlyTheLastQueuedKeyIsFetched()
        // checks, so waiting for it to drop covers the download. The request list below shows that
        // one really took place.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingTranslation(), 10000);
        QVERIFY(fixture.service().requestedPaths().contains(fixture.service().basePath() + "de/ovx_de.qm"));
        QCOMPARE(readFile(fixture.file("ovx_de.qm")), qm);
        // No second pick is made: the model installs the fetched file by itself because its
        // language is selected. That may come after the download flag has dropped, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString::fromUtf8("Hinzufügen"), 10000);
        QCOMPARE(model->findLanguageAsOptional("de")->localFileType, FileType::Qm);
    }

    void aBodyWithAnotherChecksumLeavesTheOldFile()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        // Three different contents are in play: the folder holds `old`, the index describes `old`
        // followed by "new", and the server sends `tampered`. The local file is thus not the
        // announced one, and the body received does not match the announced checksum either.
        const QByteArray old = germanQm();
        const QByteArray tampered = TranslationFiles::compiledQm({{"MainWindow", "Add", "Tampered"}});
        // The index describes the genuine file; the server sends another.
        fixture.service().addLanguage("de", tampered, 10, 0, 0, QString(), old + "new");
        fixture.write("index_v2.json", fixture.service().indexJson());
        fixture.write("ovx_de.qm", old);
        TranslationsModel* model = fixture.makeModel();
        LogCapture log;
        model->updateLanguage("de");
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingTranslation(), 20000);
        QVERIFY2(log.contains("Translations Download Failed:", QtCriticalMsg), qPrintable(log.text()));
        QVERIFY(fixture.service().requestedPaths().contains(fixture.service().basePath() + "de/ovx_de.qm"));
        QCOMPARE(readFile(fixture.file("ovx_de.qm")), old);
        // The kept file must still be usable, not merely present: picking the language loads the
        // old text.
        QVERIFY(fixture.select("de"));
        QCOMPARE(mainWindowAdd(), QString::fromUtf8("Hinzufügen"));
    }

    void onlyTheLastQueuedKeyIsFetched()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        for (const char* key : {"de", "fr", "pt_BR"})
            fixture.service().addLanguage(key, germanQm());
        fixture.write("index_v2.json", fixture.service().indexJson());
        const QString dePath = fixture.service().basePath() + "de/ovx_de.qm";
        // The 400 ms delay keeps the "de" job running while the calls below are made, so they meet
        // a busy model.
        fixture.server()->route("GET", dePath, Response::ok(germanQm()).delayed(400));
        TranslationsModel* model = fixture.makeModel();
        model->updateLanguage("de");
        QVERIFY(model->isDownloadingTranslation());
        // Only one key can wait behind the running job. "fr" takes that place and "pt_BR" then
        // replaces it, so "fr" is dropped without a request.
        model->updateLanguage("fr");
        model->updateLanguage("pt_BR");
        // The index waits for the running translation job.
        model->downloadIndex();
        QVERIFY(!model->isDownloadingIndex());
        // The request for the waiting key is awaited first, so that the next wait is about the
        // second job and not the end of the first.
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.service().requestedPaths().contains(fixture.service().basePath() + "pt_BR/ovx_pt_BR.qm"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingTranslation(), 10000);
        const QStringList paths = fixture.service().requestedPaths();
        QCOMPARE(paths, (QStringList{dePath, fixture.service().basePath() + "pt_BR/ovx_pt_BR.qm"}));
    }

    void unusableEntriesAreNeverRequestedOrWritten()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        // Size and checksum have a plausible form, a SHA-1 being 40 hex digits, so the entries
        // stand out by their key or file name alone.
        auto unsafe = [](const QString& file) {
            QJsonObject entry;
            entry["file"] = file;
            entry["sha1"] = QString(40, 'a');
            entry["size"] = 3;
            return entry;
        };
        fixture.service().addRawLanguage("../x", unsafe("x.qm"));
        fixture.service().addRawLanguage("climber", unsafe("../../evil.qm"));
        fixture.service().addRawLanguage("elsewhere", unsafe("https://elsewhere/x.qm"));
        fixture.service().publishIndex();
        // Adds a language that exists only as a local file and is absent from the index.
        fixture.write("yy.po", "");
        // absolutePath() of the folder's path is its parent, so the listing below also shows a
        // file written beside the translations folder.
        const QString root = QFileInfo(fixture.folder()).absolutePath();
        TranslationsModel* model = fixture.makeModel();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fixture.file("index_v2.json")) && !model->isDownloadingIndex(), 10000);
        // The rows of the index follow the folder's read on the pool.
        QTRY_VERIFY_WITH_TIMEOUT(model->findLanguageAsOptional("yy"), 10000);
        LogCapture log;
        for (const char* key : {"../x", "climber", "elsewhere", "yy"}) {
            model->selectLanguage(key);
            model->updateLanguage(key);
        }
        // That no request is made cannot be awaited as a condition, so a short pause gives a
        // wrongly started one time to show up.
        QTest::qWait(200);
        QVERIFY(!model->isDownloadingTranslation());
        // Only the index was asked for; a local gettext language has no file on the service either.
        QCOMPARE(fixture.service().requestedPaths(), QStringList{fixture.service().basePath() + "index_v2.json"});
        QVERIFY(log.contains("Will not download", QtWarningMsg));
        const QStringList files = filesBelow(root);
        for (const QString& file : files)
            QVERIFY2(file.startsWith("translations/") || file == "launcher.cfg", qPrintable(file));
        QVERIFY(!files.contains("translations/ovx_yy.qm"));
    }

    void anUnsetLanguageBecomesTheSystemsWhenTheIndexArrives_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the system's language") << QStringList{"de", "fr"} << "de";
        // With the system locale "de_DE" the full name is tried first, so this row gives "de_DE"
        // even though "de" is listed before it. With only "de" and "fr" listed the language part
        // matches, and with only "fr" the result is "en_US".
        QTest::newRow("the exact locale first") << QStringList{"de", "de_DE"} << "de_DE";
        QTest::newRow("neither: the built-in language") << QStringList{"fr"} << "en_US";
    }
    void anUnsetLanguageBecomesTheSystemsWhenTheIndexArrives()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, expected);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        for (const QString& key : listed)
            fixture.service().addLanguage(key, germanQm());
        fixture.service().publishIndex();
        fixture.settings()->set("Language", QString());
        TranslationsModel* model = fixture.makeModel("de_DE");
        model->selectStoredLanguage();
        // The choice can be made only once the list has arrived, so the stored setting is polled;
        // the selection is compared after it has changed.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.settings()->get("Language").toString(), expected, 10000);
        QCOMPARE(model->selectedLanguage(), expected);
        if (expected != "en_US") {
            // The chosen language's file follows.
            QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString::fromUtf8("Hinzufügen"), 10000);
        }
    }

    void anOfflineStartShowsTheStoredLanguage()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.write("index_v2.json", fixture.service().indexJson());
        fixture.write("ovx_de.qm", germanQm());
        // The service is down: nothing is routed.
        fixture.settings()->set("Language", "de");
        LogCapture log;
        TranslationsModel* model = fixture.makeModel();
        model->selectStoredLanguage();
        // The text is translated at once, without running the event loop: makeModel() already read
        // the files of the stored language, and selectStoredLanguage() only has to install them.
        QCOMPARE(mainWindowAdd(), QString::fromUtf8("Hinzufügen"));
        model->downloadIndex();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingIndex(), 10000);
        // The failed download is reported but must change neither the selection nor the installed
        // translator, as the next two checks confirm.
        QVERIFY(log.contains("Translations Index Download Failed:", QtCriticalMsg));
        QCOMPARE(model->selectedLanguage(), QString("de"));
        QCOMPARE(mainWindowAdd(), QString::fromUtf8("Hinzufügen"));
    }

    // The start reads the stored language's files ahead of the model; a setting changed after that read is
    // read on the pool like any pick, and the files read ahead are never installed.
    void aLanguageStoredAfterTheStartsReadIsReadAgain()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.service().addLanguage("fr", germanQm());
        fixture.write("index_v2.json", fixture.service().indexJson());
        fixture.write("de.po", germanPo);
        fixture.write("fr.po", "msgctxt \"MainWindow\"\nmsgid \"Add\"\nmsgstr \"Ajouter\"\n");
        fixture.settings()->set("Language", "de");
        // Reads the files of "de", the language stored at this point, ahead of the model. The
        // setting is changed only afterwards, so what was read no longer fits it.
        TranslationsModel* model = fixture.makeModel("en_GB", false);
        fixture.settings()->set("Language", "fr");
        QSignalSpy applied(model, &TranslationsModel::languageApplied);
        model->selectStoredLanguage();
        QCOMPARE(model->selectedLanguage(), QString("fr"));
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString("Ajouter"), 10000);
        // One signal, for "fr", shows that "de" did not take effect even for a moment, which the
        // final text alone could not tell.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.at(0).at(0).toString(), QString("fr"));
    }

    void aGettextLanguageIsAppliedOncePerStartUntilItsFileChanges()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.service().publishIndex();
        // The index is both local and published while ovx_de.qm exists only on the service, so
        // "de" is listed at the start and its compiled file is still to be fetched.
        fixture.write("index_v2.json", fixture.service().indexJson());
        fixture.write("de.po", germanPo);
        fixture.settings()->set("Language", "de");
        // Created before the model, so that the installations at the start are counted too.
        LanguageChangeCounter changes;
        TranslationsModel* model = fixture.makeModel();
        model->selectStoredLanguage();
        QCOMPARE(mainWindowAdd(), QString("Dazutun"));
        const int atStart = changes.count;
        QVERIFY(atStart > 0);

        // The index reply, the compiled file's download and the folder change it causes leave the gettext
        // file, which wins, as it was: nothing is retranslated.
        model->downloadIndex();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fixture.file("ovx_de.qm")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isDownloadingIndex() && !model->isDownloadingTranslation(), 10000);
        // Leaves time for a late reaction to the folder change, which would raise the count
        // compared next.
        QTest::qWait(500);
        QCOMPARE(changes.count, atStart);
        QCOMPARE(mainWindowAdd(), QString("Dazutun"));

        // A replaced file takes effect without a new pick.
        QVERIFY(QFile::remove(fixture.file("de.po")));
        // No call on the model follows; it has to notice the changed folder and load the file
        // again by itself.
        fixture.write("de.po", "msgctxt \"MainWindow\"\nmsgid \"Add\"\nmsgstr \"Anfuegen\"\n");
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString("Anfuegen"), 10000);
        QVERIFY(changes.count > atStart);
    }

    // A pick reads its files on the pool and takes effect when they land; a second pick meanwhile wins, and the
    // first one's translators are never installed.
    void aSecondPickMeanwhileWins()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.service().addLanguage("fr", germanQm());
        fixture.write("index_v2.json", fixture.service().indexJson());
        QByteArray largePo = germanPo;
        // The 20000 filler entries make the German file much slower to read than the one-entry
        // French file, so its result tends to land after the second pick's.
        for (int i = 0; i < 20000; ++i)
            largePo += QString("msgctxt \"Filler\"\nmsgid \"Text %1\"\nmsgstr \"Wort %1\"\n").arg(i).toUtf8();
        fixture.write("de.po", largePo);
        fixture.write("fr.po", "msgctxt \"MainWindow\"\nmsgid \"Add\"\nmsgstr \"Ajouter\"\n");
        fixture.settings()->set("Language", "en_US");
        TranslationsModel* model = fixture.makeModel();
        QSignalSpy applied(model, &TranslationsModel::languageApplied);
        model->selectLanguage("de");
        QCOMPARE(model->selectedLanguage(), QString("de"));
        // The selection changes within the call, but the event loop has not run since, so the
        // files cannot have taken effect yet.
        QCOMPARE(mainWindowAdd(), QString("Add"));
        model->selectLanguage("fr");
        QCOMPARE(model->selectedLanguage(), QString("fr"));
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString("Ajouter"), 10000);
        QCOMPARE(QLocale().name(), QString("fr_FR"));
        // The German files' read ends too, and is dropped.
        QTest::qWait(500);
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.at(0).at(0).toString(), QString("fr"));
        QCOMPARE(mainWindowAdd(), QString("Ajouter"));
        // Only the German file has the context "Filler". With its translator installed this would
        // give "Wort 7"; the unchanged source text shows that it is not.
        QCOMPARE(QCoreApplication::translate("Filler", "Text 7"), QString("Text 7"));
    }

    void aStoredLanguageNotYetListedIsFetchedWithTheIndex()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", germanQm());
        fixture.service().publishIndex();
        fixture.settings()->set("Language", "de");
        TranslationsModel* model = fixture.makeModel();
        model->selectStoredLanguage();
        QCOMPARE(model->selectedLanguage(), QString("de"));
        // Neither index nor file is in the folder. The stored key is kept all the same, where
        // picking an unlisted key would fall back to "en_US"; the text stays untranslated until
        // both have been fetched.
        QCOMPARE(mainWindowAdd(), QString("Add"));
        QTRY_COMPARE_WITH_TIMEOUT(mainWindowAdd(), QString::fromUtf8("Hinzufügen"), 10000);
        QCOMPARE(fixture.settings()->get("Language").toString(), QString("de"));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included after
// it; without that the meta-object through which Qt Test finds the slots would be undefined.
QUILL_TEST(TranslationActivationTest)
#include "TranslationActivationTest.moc"
