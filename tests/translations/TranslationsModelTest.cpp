/*
 * Checks how the list of languages is built from a built-in entry, an index file and local .qm and
 * .po files, and how it follows the folder afterwards. Tests about content write their files
 * through a TranslationsFixture first and then call makeModel(), whose result they can compare at
 * once. Tests about downloads, the folder's creation and its watch make the model early and then
 * poll with a time limit, since that work runs on the network or the thread pool. The small
 * builders at the top produce a well-formed index, which single tests bend into broken or unusual
 * forms.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "TranslationsFixture.h"
#include "WatchOwnerGoing.h"
#include "WritesSettled.h"
#include "translations/TranslationIndex.h"
#include "util/MainThreadCheck.h"

namespace {
// Gives a record in which the four fields are present and well-formed, so a test can remove or
// replace one of them and know that nothing else in the record can cause the result.
QJsonObject entry(const QString& file = "x.qm", int translated = 1)
{
    QJsonObject object;
    object["translated"] = translated;
    object["file"] = file;
    // A SHA-1 digest in hex is 40 digits long and 'a' is a hex digit, so the text has the right
    // form.
    object["sha1"] = QString(40, 'a');
    object["size"] = 10;
    return object;
}

// The file type and the version are parameters so that indexProblems_data() can spoil one of them
// while the languages stay good. The defaults are a pair that the model accepts without a logged
// failure.
QByteArray index(const QJsonObject& languages, const QString& fileType = "OVX-TRANSLATION-INDEX", int version = 2)
{
    QJsonObject root;
    root["file_type"] = fileType;
    root["version"] = version;
    root["languages"] = languages;
    return QJsonDocument(root).toJson();
}

QJsonObject threeLanguages()
{
    // QJsonObject keeps its keys sorted, so a reader meets de, fr and pt_BR in this order.
    // indexProblems_data() counts on it when it damages the second or the third record.
    return QJsonObject{{"de", entry("de.qm")}, {"fr", entry("fr.qm")}, {"pt_BR", entry("pt_BR.qm")}};
}

// Sets the key alone, which is enough for theOrderIsAStrictWeakOrder().
Language language(const QString& key)
{
    return Language(key);
}
}  // namespace

// QtTest runs the private slots as separate tests, and a slot with a twin ending in _data runs
// once for each row the twin adds. Fixtures are locals of the slots, so a test must set up the
// files and server content it needs itself.
class TranslationsModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aFreshFolderListsTheBuiltinLanguageAndFetchesTheIndex()
    {
        TranslationsFixture fixture;
        // QVERIFY leaves the slot on failure, so the lines below can count on a started fixture.
        QVERIFY(fixture.start());
        // The server gets its index before the model is made, because makeModel() with its default
        // arguments starts the download without being asked.
        fixture.service().addLanguage("de", "qm bytes");
        fixture.service().publishIndex();
        TranslationsModel* model = fixture.makeModel();
        // Compared without a wait: the built-in language has to be listed as soon as makeModel()
        // returns, not when the server has answered.
        QCOMPARE(fixture.keys(), QStringList{"en_US"});
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->columnCount(), 2);
        // The request leaves from the event loop, which QTRY_COMPARE keeps running while it polls.
        // A plain comparison would be made before the network had a chance to act.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server()->requestCount(fixture.service().basePath() + "index_v2.json"), 1,
                                  10000);
        // first() needs a non-empty list, which the count of 1 above has established.
        QCOMPARE(fixture.server()->requests().first().method, QByteArray("GET"));
        // The index lands in the folder; the list follows it.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.sortedKeys(), (QStringList{"de", "en_US"}), 10000);
    }

    // A first start has no folder: the model lists the built-in language at once, the folder is made after the
    // constructor, off the GUI thread, and what lands in it is followed.
    void aFirstStartMakesTheFolderAfterwardsAndFollowsIt()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        {
            // Lives just for this block, so what it allows covers the removal of the folder and
            // not the work of the model made further down.
            const MainThreadCheck::AllowedHere fixtureWork;
            QVERIFY(QDir(fixture.folder()).removeRecursively());
        }
        {
            // The folder is made on the pool, which could beat the look below on a loaded machine.
            ThreadPoolBlocker blocker;
            // The look at the folder proves something only while the pool is held, so a blocker
            // that did not take hold ends the test here.
            QVERIFY(blocker.isBlocking());
            // With false as the second argument the missing index is not fetched at the start, so
            // the languages seen later come from the file written below.
            fixture.makeModel("en_GB", false);
            QVERIFY(!QFileInfo::exists(fixture.folder()));
            QCOMPARE(fixture.keys(), QStringList{"en_US"});
        }
        // The blocker went with the block above, which lets the pool work again. The pending work
        // has to finish before the folder is looked for, or the check would depend on timing.
        QVERIFY(writesSettled());
        QVERIFY(QFileInfo(fixture.folder()).isDir());

        // Written after the model was made, and reloadLocalFiles() is not called: the model has to
        // notice the file by itself.
        fixture.write("index_v2.json", index(threeLanguages()));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.sortedKeys(), (QStringList{"de", "en_US", "fr", "pt_BR"}), 10000);
    }

    // The order of the steps carries the test. The model must have its watch before it is dropped,
    // since a model without one would leave nothing to close, and the check must follow directly
    // so that it sees the state right after the model went.
    void aModelThatGoesDropsItsWatchAtOnceAndClosesItLater()
    {
        // A watch is closed some time after its owner went, so one from an earlier test's model
        // could still be open. That has to be over before the watch of this test's model is
        // observed.
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        // Created before makeModel(), so it is in place when the model's watch appears.
        const WatchOwnerGoing going;
        fixture.makeModel("en_GB", false);
        QTRY_VERIFY_WITH_TIMEOUT(going.watching(), 5000);
        fixture.dropModel();
        going.checkWentWithoutClosing();
    }

    // The folder's watch is added on the pool, never by the constructor on the GUI thread, and what lands in the
    // folder afterwards is followed.
    void theFolderIsWatchedFromThePool()
    {
        QVERIFY(WatchOwnerGoing::earlierOwnersClosed());
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        const WatchOwnerGoing going;
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            fixture.makeModel("en_GB", false);
            // The pool is still held, so a watch seen at this point would have been added by
            // makeModel() on the calling thread.
            QVERIFY(!going.watching());
        }
        // Polled, because the pool was released a moment ago and adds the watch in its own time.
        // The index is written after this, so that it lands in a folder already watched.
        QTRY_VERIFY_WITH_TIMEOUT(going.watching(), 5000);
        fixture.write("index_v2.json", index(threeLanguages()));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.sortedKeys(), (QStringList{"de", "en_US", "fr", "pt_BR"}), 10000);
    }

    // A start without a window lists no languages: the missing index waits until it is asked for.
    void aMissingIndexCanWaitForTheFirstAsk()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.service().addLanguage("de", "qm bytes");
        fixture.service().publishIndex();
        TranslationsModel* model = fixture.makeModel("en_GB", false);
        // The server does have an index with de in it, so the list of one language shows that the
        // model left it alone and not that there was nothing to fetch.
        QVERIFY(!model->isDownloadingIndex());
        QCOMPARE(fixture.keys(), QStringList{"en_US"});
        model->downloadIndex();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.sortedKeys(), (QStringList{"de", "en_US"}), 10000);
        // Counts the requests of the whole test: an early fetch at the start and the one asked for
        // would add up to 2.
        QCOMPARE(fixture.server()->requestCount(fixture.service().basePath() + "index_v2.json"), 1);
    }

    // Each row pairs the bytes of an index with the keys that must remain and a text the log must
    // hold. An empty log text asks for the opposite, a log without "Failed" and "Skipping". The
    // key xx is in every expected list because indexProblems() also writes an xx.po, and local
    // files have to survive whatever the index does.
    void indexProblems_data()
    {
        QTest::addColumn<QByteArray>("indexFile");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("logLine");
        // What remains when the index contributes nothing: the built-in language and xx.po.
        const QStringList onlyLocal{"en_US", "xx"};
        QTest::newRow("unknown file type") << index(threeLanguages(), "SOMETHING-ELSE") << onlyLocal
                                           << "Translations Download Failed: index file is of unknown file type";
        // This row and the next differ from a good index in the version number alone: 3 stops the
        // reading before any language is taken, while 1 is read like the default 2.
        QTest::newRow("version 3 is refused")
            << index(threeLanguages(), "OVX-TRANSLATION-INDEX", 3) << onlyLocal
            << "Translations Download Failed: index file is of unknown format version";
        QTest::newRow("version 1 is read") << index(threeLanguages(), "OVX-TRANSLATION-INDEX", 1)
                                           << QStringList{"de", "en_US", "fr", "pt_BR", "xx"} << QString();
        // The damaged record is the last in key order. de and fr, read before it, stay in the list
        // although the log reports a failure, so languages already read are not thrown away.
        QJsonObject withoutSha1 = threeLanguages();
        QJsonObject third = entry("pt_BR.qm");
        third.remove("sha1");
        withoutSha1["pt_BR"] = third;
        QTest::newRow("third language without sha1")
            << index(withoutSha1) << QStringList{"de", "en_US", "fr", "xx"}
            << "Translations Download Failed: index file could not be parsed as json";
        // fr is the second key. de before it is kept, but pt_BR after it is lost although its
        // record is good: a malformed record ends the reading instead of being stepped over.
        QJsonObject notAnObject = threeLanguages();
        notAnObject["fr"] = 5;
        QTest::newRow("language that is no object")
            << index(notAnObject) << QStringList{"de", "en_US", "xx"}
            << "Translations Download Failed: index file could not be parsed as json";
        // The text breaks off inside an object, so there is no document to take a file type or
        // version from.
        QTest::newRow("not JSON") << QByteArray("{\"file_type\": ") << onlyLocal
                                  << "Translations Download Failed: index file could not be parsed as json";
        // Valid JSON, yet it gets the same message as broken text, because the index has to be an
        // object.
        QTest::newRow("top level not an object")
            << QByteArray("[1, 2]") << onlyLocal
            << "Translations Download Failed: index file could not be parsed as json";
        // Unlike a malformed record, an unusable key or file name costs just its own entry. In key
        // order "../x" and "climber" stand before de, "elsewhere" and "escaped" between de and fr,
        // and "rooted" after pt_BR, so the three good languages appear only if the reading goes on
        // after each refusal.
        QJsonObject unsafe = threeLanguages();
        unsafe["../x"] = entry("x.qm");
        unsafe["a/b"] = entry("x.qm");
        unsafe["climber"] = entry("../../evil.qm");
        unsafe["elsewhere"] = entry("https://elsewhere/x.qm");
        unsafe["rooted"] = entry("/etc/x.qm");
        unsafe["backslash"] = entry("\\x.qm");
        // Resolved as a path this is plain b.qm, which stays inside the folder. It is skipped all
        // the same.
        unsafe["inner"] = entry("a/../b.qm");
        // %2e is the percent-encoded dot, so this is ".." in the form a URL may carry it.
        unsafe["escaped"] = entry("%2e%2e/x.qm");
        // Plain letters and a file name that is accepted for other keys, which leaves the length
        // of 33 as the difference.
        unsafe[QString(33, 'k')] = entry("x.qm");
        QTest::newRow("unusable keys and files are skipped")
            << index(unsafe) << QStringList{"de", "en_US", "fr", "pt_BR", "xx"} << "Skipping translation";
        // The counterpart to the refusals above: an @ or a hyphen in a key and folders in a file
        // name must pass. With the empty log text, a single "Skipping" fails the row.
        QJsonObject usable;
        usable["en@pirate"] = entry("sub/dir/ovx_en@pirate.qm");
        usable["zh-Hant"] = entry("zh-Hant.qm");
        QTest::newRow("keys with @ and - and files in folders")
            << index(usable) << QStringList{"en@pirate", "en_US", "xx", "zh-Hant"} << QString();
    }
    void indexProblems()
    {
        QFETCH(QByteArray, indexFile);
        QFETCH(QStringList, expected);
        QFETCH(QString, logLine);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.write("index_v2.json", indexFile);
        // The file holds one translated message, yet the total expected below is 0, because counts
        // are taken from the index and not from local files.
        fixture.write("xx.po", "msgid \"a\"\nmsgstr \"b\"\n");
        // Has to exist before makeModel(), since the index is read, and its problems are logged,
        // in there.
        LogCapture log;
        fixture.makeModel();
        // No wait is needed: files that are in the folder beforehand have been read when
        // makeModel() returns.
        QCOMPARE(fixture.sortedKeys(), expected);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.text()));
        else
            QVERIFY2(!log.contains("Failed") && !log.contains("Skipping"), qPrintable(log.text()));
        // The local gettext language has no index counts.
        const auto xx = fixture.model()->findLanguageAsOptional("xx");
        // Without an entry the result is empty, so this must hold before xx is dereferenced.
        QVERIFY(xx);
        QCOMPARE(xx->total, 0u);
        QCOMPARE(xx->localFileType, FileType::Po);
    }

    void anUnreadableIndexLeavesTheLocalFiles()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        // A folder with the index's name is found but cannot be read as a file. This works even
        // for a user whose rights override file permissions.
        QVERIFY(QDir(fixture.folder()).mkdir("index_v2.json"));
        // An empty .po is enough to get its language listed; the name of the file decides.
        fixture.write("xx.po", "");
        LogCapture log;
        fixture.makeModel();
        QCOMPARE(fixture.sortedKeys(), (QStringList{"en_US", "xx"}));
        // The second argument also demands the severity, so the same text logged as a mere warning
        // would not do.
        QVERIFY(log.contains("Translations Download Failed: index file not readable", QtCriticalMsg));
    }

    // A count that cannot be used is taken as 0 and the record stays valid. The total is the sum
    // after that step: 250 + 740 + 10 = 1000 when all are good, 250 + 0 + 10 = 260 without the
    // untranslated count, and 0 + 740 + 10 = 750 when the translated count is unusable.
    void indexCounts_data()
    {
        QTest::addColumn<QJsonValue>("translated");
        QTest::addColumn<QJsonValue>("untranslated");
        QTest::addColumn<QJsonValue>("fuzzy");
        QTest::addColumn<uint>("expectedTranslated");
        QTest::addColumn<uint>("expectedTotal");
        QTest::newRow("all given") << QJsonValue(250) << QJsonValue(740) << QJsonValue(10) << 250u << 1000u;
        QTest::newRow("missing count is 0")
            << QJsonValue(250) << QJsonValue(QJsonValue::Undefined) << QJsonValue(10) << 250u << 260u;
        // The text is not converted, although it holds a number. A conversion would give 250 and a
        // total of 1000.
        QTest::newRow("text is 0") << QJsonValue("250") << QJsonValue(740) << QJsonValue(10) << 0u << 750u;
        // Neither rounded nor cut: a result of 2 would show as a total of 752.
        QTest::newRow("fraction is 0") << QJsonValue(2.5) << QJsonValue(740) << QJsonValue(10) << 0u << 750u;
        QTest::newRow("negative is 0") << QJsonValue(-5) << QJsonValue(740) << QJsonValue(10) << 0u << 750u;
        // 1e12 is a whole number but far above 4294967295, the largest value of a 32-bit unsigned
        // count.
        QTest::newRow("huge is 0") << QJsonValue(1e12) << QJsonValue(740) << QJsonValue(10) << 0u << 750u;
    }
    void indexCounts()
    {
        QFETCH(QJsonValue, translated);
        QFETCH(QJsonValue, untranslated);
        QFETCH(QJsonValue, fuzzy);
        QFETCH(uint, expectedTranslated);
        QFETCH(uint, expectedTotal);
        QJsonObject de = entry();
        // entry() brings a translated count of 1. It has to go first, so that an Undefined value
        // in a row really means a missing field.
        de.remove("translated");
        // Undefined marks a field to leave out, which differs from a field that is present with a
        // bad value.
        if (!translated.isUndefined())
            de["translated"] = translated;
        if (!untranslated.isUndefined())
            de["untranslated"] = untranslated;
        if (!fuzzy.isUndefined())
            de["fuzzy"] = fuzzy;
        // Reads the bytes directly, with no folder, server or model involved, so a wrong count can
        // be pinned on the reader.
        const TranslationIndex read = TranslationIndex::read(index(QJsonObject{{"de", de}}));
        QVERIFY(read.error.isEmpty());
        QCOMPARE(read.languages.size(), 1);
        QCOMPARE(read.languages[0].translated, expectedTranslated);
        QCOMPARE(read.languages[0].total, expectedTotal);
        // Comes from the size that entry() sets, and shows that bad counts leave the other fields
        // of the record alone.
        QCOMPARE(read.languages[0].fileSize, 10);
    }

    // The index knows de, fr and pt_BR. ovx_de.qm makes de a Qm language; fr has both kinds of
    // file and the .po wins. A .qm without an index entry, as for xx, adds no language, while a
    // .po, as for yy, does.
    void localFilesMeetTheIndex()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.write("index_v2.json", index(threeLanguages()));
        fixture.write("ovx_de.qm", "compiled");
        fixture.write("ovx_fr.qm", "compiled");
        fixture.write("fr.po", "msgid \"a\"\nmsgstr \"b\"\n");
        // The extra ".old" keeps this from counting as the file of pt_BR, whose local type is
        // expected to be None below.
        fixture.write("ovx_pt_BR.old.qm", "an old copy");
        fixture.write("ovx_xx.qm", "not in the index");
        fixture.write("yy.po", "msgid \"a\"\nmsgstr \"b\"\n");
        fixture.write("notes.txt", "not a translation");
        TranslationsModel* model = fixture.makeModel();
        QCOMPARE(fixture.sortedKeys(), (QStringList{"de", "en_US", "fr", "pt_BR", "yy"}));
        QCOMPARE(model->findLanguageAsOptional("de")->localFileType, FileType::Qm);
        QCOMPARE(model->findLanguageAsOptional("fr")->localFileType, FileType::Po);
        QCOMPARE(model->findLanguageAsOptional("pt_BR")->localFileType, FileType::None);
        QCOMPARE(model->findLanguageAsOptional("en_US")->localFileType, FileType::None);
        QVERIFY(!model->findLanguageAsOptional("xx"));
        // findLanguage() returns an iterator and gives cend() for an unknown key, so callers must
        // compare before they dereference it.
        QCOMPARE(model->findLanguage("xx"), model->languages().cend());
    }

    // Completeness is translated divided by the sum of all three counts, with one decimal: 250 /
    // (250 + 10 + 740) gives 25.0% and 25 / (25 + 0 + 975) gives 2.5%. Fuzzy strings add to the
    // total but not to the translated part.
    void displayedData_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("translated");
        QTest::addColumn<int>("fuzzy");
        QTest::addColumn<int>("untranslated");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("completeness");
        QTest::newRow("a quarter") << "de" << 250 << 10 << 740 << "Deutsch"
                                   << "25.0%";
        // With a total of 0 there is nothing to divide by, and the language counts as complete.
        QTest::newRow("nothing counted") << "fr" << 0 << 0 << 0 << QString::fromUtf8("français") << "100.0%";
        QTest::newRow("one decimal") << "pt_BR" << 25 << 0 << 975 << QString::fromUtf8("português") << "2.5%";
        QTest::newRow("pirate") << "en@pirate" << 1 << 0 << 0 << "Tongue of the High Seas"
                                << "100.0%";
        QTest::newRow("uwu") << "en@uwu" << 1 << 0 << 1 << "Cute Engwish"
                             << "50.0%";
        QTest::newRow("toki pona") << "tok" << 1 << 0 << 0 << "toki pona"
                                   << "100.0%";
        QTest::newRow("Min Nan") << "nan" << 1 << 0 << 0 << QString::fromUtf8("閩南語") << "100.0%";
        QTest::newRow("Latin American Spanish")
            << "es_UY" << 1 << 0 << 0 << QString::fromUtf8("Español de Latinoamérica") << "100.0%";
        QTest::newRow("New Zealand") << "en_NZ" << 1 << 0 << 0 << "New Zealand English"
                                     << "100.0%";
        QTest::newRow("kanji") << "ja_KANJI" << 1 << 0 << 0 << QString::fromUtf8("日本語 (漢字)") << "100.0%";
        // Nothing supplies a name for this key, so the name column must fall back to the key
        // instead of staying empty.
        QTest::newRow("no native name: the key") << "qq" << 1 << 0 << 0 << "qq"
                                                 << "100.0%";
    }
    void displayedData()
    {
        QFETCH(QString, key);
        QFETCH(int, translated);
        QFETCH(int, fuzzy);
        QFETCH(int, untranslated);
        QFETCH(QString, name);
        QFETCH(QString, completeness);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        QJsonObject object = entry();
        object["translated"] = translated;
        object["fuzzy"] = fuzzy;
        object["untranslated"] = untranslated;
        fixture.write("index_v2.json", index(QJsonObject{{key, object}}));
        TranslationsModel* model = fixture.makeModel();
        const auto found = model->findLanguage(key);
        QVERIFY(found != model->languages().cend());
        // Rows follow the order of languages(), so the distance from cbegin() is the row. It
        // cannot be written down as a constant, because the built-in language is in the list too
        // and the order depends on the names.
        const int row = int(found - model->languages().cbegin());
        QCOMPARE(model->data(model->index(row, 0), Qt::DisplayRole).toString(), name);
        QCOMPARE(model->data(model->index(row, 1), Qt::DisplayRole).toString(), completeness);
        // Each arg() fills the lowest numbered marker that is left, so the calls must keep the
        // order key, translated, fuzzy, total. The total is summed here because the index written
        // above has none: 250 + 10 + 740 gives 1000 in the first row.
        const QString tip = QString("%1:\n%2 translated\n%3 fuzzy\n%4 total")
                                .arg(key)
                                .arg(translated)
                                .arg(fuzzy)
                                .arg(translated + fuzzy + untranslated);
        QCOMPARE(model->data(model->index(row, 0), Qt::ToolTipRole).toString(), tip);
        QCOMPARE(model->data(model->index(row, 1), Qt::ToolTipRole).toString(), tip);
        // UserRole carries the key, in the second column as well. It is what identifies a row,
        // since the displayed name need not be unique: de and de_DE share theirs.
        QCOMPARE(model->data(model->index(row, 1), Qt::UserRole).toString(), key);
        QVERIFY(!model->data(model->index(row, 0), Qt::DecorationRole).isValid());
        // rowCount() is one past the last row. The model must answer with an invalid value there
        // instead of reading beyond its list.
        QVERIFY(!model->data(model->index(model->rowCount(), 0), Qt::DisplayRole).isValid());
    }

    // Spells out one case of displayedData() with literal texts, first on a bare Language and then
    // through the model, so an error made both in the model and in the computed expectation would
    // show.
    void theToolTipOfAQuarter()
    {
        Language de("de");
        de.translated = 250;
        de.fuzzy = 10;
        de.total = 1000;
        // The literal % after the marker is not followed by a digit, so arg() leaves it in place.
        // 25.0 is four characters long and the width of 3 adds no padding.
        QCOMPARE(QString("%1%").arg(double(de.percentTranslated()), 3, 'f', 1), QString("25.0%"));
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        QJsonObject object = entry();
        object["translated"] = 250;
        object["fuzzy"] = 10;
        object["untranslated"] = 740;
        fixture.write("index_v2.json", index(QJsonObject{{"de", object}}));
        TranslationsModel* model = fixture.makeModel();
        const QModelIndex row = model->index(int(model->findLanguage("de") - model->languages().cbegin()), 0);
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), QString("de:\n250 translated\n10 fuzzy\n1000 total"));
    }

    void headers()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        TranslationsModel* model = fixture.makeModel();
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Language"));
        // Asked for with the vertical orientation, unlike the others, and the column title is
        // still expected.
        QCOMPARE(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString("Completeness"));
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("The native language name."));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Completeness is the percentage of fully translated strings, not counting automatically "
                         "guessed ones."));
    }

    // The language that matches the system locale exactly leads, then come others of the same
    // language, then the rest by native name. For de_DE that gives de_DE, de and then en_US; for
    // es_MX, which is not in the list, es moves to the front.
    void theSystemLanguageComesFirst_data()
    {
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("German in Germany")
            << "de_DE" << QStringList{"de_DE", "de", "en_US", "en_GB", "es", "fr", "pt_BR"};
        QTest::newRow("Brazilian") << "pt_BR" << QStringList{"pt_BR", "en_US", "en_GB", "de", "de_DE", "es", "fr"};
        QTest::newRow("Spanish in Mexico")
            << "es_MX" << QStringList{"es", "en_US", "en_GB", "de", "de_DE", "fr", "pt_BR"};
    }
    void theSystemLanguageComesFirst()
    {
        QFETCH(QString, systemLocale);
        QFETCH(QStringList, expected);
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        // en_US is not put in here, yet it appears in the expected lists, because it is the
        // built-in language. The order of the keys below has no effect, as QJsonObject sorts them.
        QJsonObject languages;
        for (const char* key : {"fr", "de", "de_DE", "en_GB", "pt_BR", "es"})
            languages[key] = entry();
        fixture.write("index_v2.json", index(languages));
        // The result is compared through keys() and not sortedKeys(), because the order of the
        // rows is the thing under test.
        fixture.makeModel(systemLocale);
        // By native name: "American English", "British English", "Deutsch" (de and de_DE, ordered by key)...
        QCOMPARE(fixture.keys(), expected);
    }

    // std::sort has undefined behaviour with a comparator that is not a strict weak order. The
    // test checks that no element comes before itself, that no pair is ordered both ways, and that
    // the order carries over from a, b and b, c to a, c.
    void theOrderIsAStrictWeakOrder()
    {
        QStringList pool{"de", "de_DE",    "de_AT", "en_US", "en_GB", "en@pirate", "fr",    "fr_CA", "pt", "pt_BR",
                         "ja", "ja_KANJI", "tok",   "nan",   "es_UY", "zh_CN",     "zh_TW", "qq",    "ru", "uk"};
        // The fixed seed gives the same draws in every run, so a failure can be repeated.
        QRandomGenerator random(75);
        QList<Language> languages;
        // 200 draws from 20 keys must contain duplicates, so equal elements are compared as well.
        for (int i = 0; i < 200; ++i)
            languages << language(pool[random.bounded(int(pool.size()))]);
        const LanguageOrder order("de_DE");
        for (const Language& a : languages) {
            QVERIFY(!order(a, a));
            for (const Language& b : languages) {
                if (order(a, b))
                    QVERIFY2(!order(b, a), qPrintable(a.key + " " + b.key));
            }
        }
        // All triples of 200 elements would be 8,000,000, so transitivity is checked on 20,000
        // drawn ones, while the pairs above are checked completely.
        for (int i = 0; i < 20000; ++i) {
            const Language& a = languages[random.bounded(200)];
            const Language& b = languages[random.bounded(200)];
            const Language& c = languages[random.bounded(200)];
            if (order(a, b) && order(b, c))
                QVERIFY2(order(a, c), qPrintable(a.key + " " + b.key + " " + c.key));
        }
        // A copy is sorted, so that the std::sort further down starts from the same unsorted list.
        QList<Language> sorted = languages;
        order.sort(sorted);
        QCOMPARE(sorted.size(), languages.size());
        QVERIFY(std::is_sorted(sorted.cbegin(), sorted.cend(), order));
        QCOMPARE(sorted.first().key, QString("de_DE"));
        // std::sort with the comparator itself (what a debug standard library checks) agrees.
        std::vector<Language> direct(languages.cbegin(), languages.cend());
        std::sort(direct.begin(), direct.end(), order);
        // std::sort may swap elements that tie, so the two results are compared by key. This holds
        // as long as languages that tie have the same key.
        for (qsizetype i = 0; i < sorted.size(); ++i)
            QCOMPARE(direct[size_t(i)].key, sorted[i].key);
    }

    void aSecondReloadChangesNothing()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.write("index_v2.json", index(threeLanguages()));
        fixture.write("ovx_de.qm", "compiled");
        fixture.write("yy.po", "");
        TranslationsModel* model = fixture.makeModel();
        // The spies are made after makeModel(), so the first filling of the list is not counted.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        const QStringList before = fixture.keys();
        // Must be connected before the reload is started, or the signal could be missed.
        QSignalSpy read(model, &TranslationsModel::localFilesRead);
        model->reloadLocalFiles();
        // The reading finishes later, through the event loop. Without this wait the zero counts
        // below would hold simply because nothing had happened yet.
        QVERIFY(read.wait(10000));
        QCOMPARE(fixture.keys(), before);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(reset.size(), 0);
    }

    // Goes through the three ways a reload can change the list: a vanished language removes its
    // row, a changed one emits dataChanged, and a new one resets the model. Views keep their
    // selection and scroll position in the first two cases, so the reset is checked to stay away
    // there.
    void reloadsFollowTheFolder()
    {
        TranslationsFixture fixture;
        QVERIFY(fixture.start());
        fixture.write("index_v2.json", index(threeLanguages()));
        fixture.write("yy.po", "");
        TranslationsModel* model = fixture.makeModel();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);

        // yy is known from this file alone, so its row has to go with it. The index languages stay
        // whether or not they have a file.
        QVERIFY(QFile::remove(fixture.file("yy.po")));
        // de is already listed through the index. The file changes its local type, which is a
        // change of one row.
        fixture.write("ovx_de.qm", "compiled");
        model->reloadLocalFiles();
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 10000);
        // The first argument of dataChanged is the top left index of the changed range, and its
        // key tells which language was meant.
        QCOMPARE(changed.first().at(0).toModelIndex().data(Qt::UserRole).toString(), QString("de"));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(fixture.sortedKeys(), (QStringList{"de", "en_US", "fr", "pt_BR"}));

        // A new language is a new row, and the list is sorted again.
        fixture.write("ab.po", "");
        model->reloadLocalFiles();
        QTRY_COMPARE_WITH_TIMEOUT(reset.size(), 1, 10000);
        QVERIFY(fixture.keys().contains("ab"));
        // The model was made without a locale argument, and the order of en_GB is what is expected
        // of it then.
        QVERIFY(std::is_sorted(model->languages().cbegin(), model->languages().cend(), LanguageOrder("en_GB")));
    }
};

// The Q_OBJECT class is defined in a .cpp, so moc's output has to be included after it; without
// that the linker would not find its meta-object.
QUILL_TEST(TranslationsModelTest)
#include "TranslationsModelTest.moc"
