/*
 * Builds a made-up gettext catalogue of 5000 texts and times look-ups in it and its parsing
 * through POTranslator, then times TranslationsModel over a folder of 60 language files and an
 * index. Each test writes its input into a temporary folder of its own and shares nothing with the
 * others but the constants and helpers. Samples are gathered in nanoseconds round by round,
 * printed as medians in milliseconds, and then held to a limit: a ratio of medians for the
 * look-ups, the worst single sample for the parse and the reload.
 */
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "support/TurnUntil.h"
#include "translations/POTranslator.h"
#include "translations/TranslationsModel.h"

namespace {
// With 50 contexts this gives 100 texts in each.
constexpr int entryCount = 5000;
// Twenty passes over all 5000 entries in each timed loop.
constexpr int lookupCount = 100000;
constexpr int contextCount = 50;

struct Message
{
    // Context and source stay bytes because translate() takes C strings; the translation is a
    // QString, so the plain hashes hand it out without a conversion.
    QByteArray context;
    QByteArray source;
    QString translation;
};

// Texts shaped like the launcher's: a few dozen window classes with a hundred texts each.
std::vector<Message> messages()
{
    std::vector<Message> list;
    list.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i) {
        // The context repeats every 50 entries (0, 50 and 100 are all in Context0), but the number
        // in the source text keeps each pair unique, so no entry replaces another in the hashes.
        // The umlaut makes the parser decode real UTF-8.
        list.push_back({"Context" + QByteArray::number(i % contextCount),
                        "Source text number " + QByteArray::number(i) + " of the launcher's window",
                        QString("Übersetzung Nummer %1 des Fensters").arg(i)});
    }
    return list;
}

// The entry with the empty msgid is the gettext header and has to come first. Texts go in
// unescaped, which works because messages() makes none with a double quote, a backslash or a line
// break.
QByteArray poFile(const std::vector<Message>& list)
{
    QByteArray po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const Message& message : list) {
        po += "#: " + message.context + ".cpp:1\nmsgctxt \"" + message.context + "\"\nmsgid \"" + message.source +
              "\"\nmsgstr \"" + message.translation.toUtf8() + "\"\n\n";
    }
    return po;
}

// The list's rebuild needs no network; the cache is where a missing index would be fetched into.
class BenchNetContext final : public Net::Context
{
public:
    // The cache is borrowed and must outlive this context.
    explicit BenchNetContext(HttpMetaCache* cache) : m_cache(cache) {}
    HttpMetaCache* metacache() const override { return m_cache; }

private:
    HttpMetaCache* m_cache;
};

// Takes a copy, so the caller's samples keep their order. The list must not be empty; of 9 samples
// the one at index 4 is answered, of 15 the one at index 7.
qint64 medianNs(std::vector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
}  // namespace

// The costs of a translation: every text of every window is looked up through the translator, a gettext
// translation is parsed on the GUI thread when it is picked, and the language list is rebuilt there when the
// index or the folder changes. Each prints its figure; the look-ups also against a plain hash of the same keys.
class TranslationsBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookupsAgainstAPlainHash()
    {
        QTemporaryDir dir;
        const std::vector<Message> list = messages();
        QFile file(dir.filePath("de.po"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(poFile(list));
        // Closing flushes the text to the file, which the translator opens again by its name.
        file.close();
        POTranslator translator(file.fileName());
        // An empty translator would answer quickly without finding anything, and its time would
        // mean nothing.
        QVERIFY(!translator.isEmpty());

        // The baseline: a plain hash over the same keys, the (context, source text) pairs the callers pass.
        QHash<std::pair<QByteArray, QByteArray>, QString> plain;
        // For comparison only: keys joined beforehand, which no caller has.
        QHash<QByteArray, QString> joined;
        // Filled in the order of the list, so one index names the same message in both.
        std::vector<QByteArray> joinedKeys;
        for (const Message& message : list) {
            plain.insert({message.context, message.source}, message.translation);
            joinedKeys.push_back(message.context + '|' + message.source);
            joined.insert(joinedKeys.back(), message.translation);
        }

        std::vector<qint64> ours;
        std::vector<qint64> baseline;
        std::vector<qint64> prejoined;
        // Adding up the lengths uses every result, so the compiler cannot drop the look-ups.
        qsizetype checksum = 0;
        // The three kinds of look-up follow each other within each round, so a slow spell of the
        // machine tends to touch all of them.
        for (int round = 0; round < 15; ++round) {
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < lookupCount; ++i) {
                const Message& message = list[size_t(i % entryCount)];
                // Making the pair copies two implicitly shared byte arrays, which counts
                // references but copies no text.
                checksum += plain.value({message.context, message.source}).size();
            }
            baseline.push_back(clock.nsecsElapsed());
            clock.restart();
            for (int i = 0; i < lookupCount; ++i) {
                const Message& message = list[size_t(i % entryCount)];
                // No disambiguation and a count of -1 are what Qt passes for a text without a
                // comment or a plural. Only pointers go in, so no length is known beforehand.
                checksum +=
                    translator.translate(message.context.constData(), message.source.constData(), nullptr, -1).size();
            }
            ours.push_back(clock.nsecsElapsed());
            clock.restart();
            for (int i = 0; i < lookupCount; ++i)
                checksum += joined.value(joinedKeys[size_t(i % entryCount)]).size();
            prejoined.push_back(clock.nsecsElapsed());
        }
        QVERIFY(checksum > 0);
        // Medians of 12 ms against 8 ms give 1.5 and pass; 17 ms against 8 ms give 2.125 and fail.
        const double ratio = double(medianNs(ours)) / double(medianNs(baseline));
        qInfo().noquote() << QString(
                                 "%1 look-ups: translate %2 ms, plain QHash of the pairs %3 ms, ratio %4 (at "
                                 "most 2); a QHash of pre-joined keys %5 ms")
                                 .arg(lookupCount)
                                 .arg(medianNs(ours) / 1e6, 0, 'f', 2)
                                 .arg(medianNs(baseline) / 1e6, 0, 'f', 2)
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(medianNs(prejoined) / 1e6, 0, 'f', 2);
        QVERIFY(ratio <= 2.0);
    }

    void parsingFiveThousandEntries()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("de.po"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(poFile(messages()));
        file.close();
        std::vector<qint64> samples;
        for (int round = 0; round < 9; ++round) {
            QElapsedTimer clock;
            clock.start();
            // The constructor does the parsing, so each round needs a new translator. The sample
            // is taken before the check and before the translator is destroyed.
            POTranslator translator(file.fileName());
            samples.push_back(clock.nsecsElapsed());
            QVERIFY(!translator.isEmpty());
        }
        const qint64 worst = *std::max_element(samples.begin(), samples.end());
        qInfo().noquote() << QString("parse of %1 entries: median %2 ms, worst %3 ms (under 100)")
                                 .arg(entryCount)
                                 .arg(medianNs(samples) / 1e6, 0, 'f', 2)
                                 .arg(worst / 1e6, 0, 'f', 2);
        // In nanoseconds: 100,000,000 is 100 ms.
        QVERIFY(worst < 100 * 1000 * 1000);
    }

    void reloadingSixtyLanguages()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("translations");
        QVERIFY(QDir().mkpath(folder));
        static const char* const keys[] = {
            "af",    "ar", "be", "bg",    "ca",    "cs", "cy", "da", "de",    "de_CH",    "el",        "en_GB",
            "en_NZ", "eo", "es", "es_UY", "et",    "eu", "fa", "fi", "fil",   "fr",       "fr_CA",     "ga",
            "gl",    "he", "hi", "hr",    "hu",    "id", "is", "it", "ja",    "ja_KANJI", "ka",        "ko",
            "lt",    "lv", "ms", "nan",   "nb_NO", "nl", "pl", "pt", "pt_BR", "ro",       "ru",        "sk",
            "sl",    "sr", "sv", "th",    "tok",   "tr", "uk", "vi", "zh_CN", "zh_TW",    "en@pirate", "en@uwu"};
        QJsonObject languages;
        for (const char* key : keys) {
            QJsonObject entry;
            entry["translated"] = 900;
            entry["untranslated"] = 80;
            entry["fuzzy"] = 20;
            entry["file"] = QString("ovx_%1.qm").arg(key);
            entry["sha1"] = QString(40, 'a');
            entry["size"] = 1000;
            languages[key] = entry;
            // Opening for writing creates the file and leaves it empty; its name has to match the
            // entry's "file".
            QFile local(QDir(folder).filePath(QString("ovx_%1.qm").arg(key)));
            QVERIFY(local.open(QIODevice::WriteOnly));
        }
        QJsonObject root{{"file_type", "OVX-TRANSLATION-INDEX"}, {"version", 2}, {"languages", languages}};
        QFile index(QDir(folder).filePath("index_v2.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(QJsonDocument(root).toJson());
        index.close();

        // Lies beside the translations folder, not in it, so the folder holds only the index and
        // the language files.
        INISettingsObject settings(dir.filePath("launcher.cfg"));
        settings.registerSetting("Language", QString("de"));
        settings.registerSetting("UseSystemLocale", false);
        // Settings, cache and context are declared outside the rounds because the services carry
        // plain pointers to them, which have to stay valid for each round's model.
        HttpMetaCache cache;
        cache.addBase("translations", folder);
        BenchNetContext net(&cache);
        TranslationsModel::Services services;
        services.settings = &settings;
        services.net = &net;
        services.baseUrl = "http://127.0.0.1:9/";
        services.systemLocale = "de_DE";

        std::vector<qint64> first;
        std::vector<qint64> again;
        for (int round = 0; round < 9; ++round) {
            QElapsedTimer clock;
            clock.start();
            // The start's read, then the construction, which finds every language new: the whole list is built
            // and sorted.
            TranslationsModel model(folder, services,
                                    TranslationsModel::readAtStart(folder, QString(), services.qtTranslationsPath));
            first.push_back(clock.nsecsElapsed());
            // The 60 keys above and one row more.
            QCOMPARE(model.rowCount(), 61);
            // Timed to the read applied to the rows: the folder is read on the pool, then handed back.
            qint64 appliedAfter = -1;
            // Connected only after the construction, so the figure belongs to the reload. The slot
            // writes to locals of this round, hence the disconnect before they go.
            const QMetaObject::Connection applied =
                connect(&model, &TranslationsModel::localFilesRead, this, [&] { appliedAfter = clock.nsecsElapsed(); });
            clock.restart();
            model.reloadLocalFiles();
            // The event loop has to run here for the result to come back to this thread. The slot
            // reads the clock itself, so the 1 ms between looks is not in the figure.
            QVERIFY(turnUntil([&] { return appliedAfter >= 0; }, 10000, 1));
            disconnect(applied);
            again.push_back(appliedAfter);
        }
        // One limit covers both: the slowest of all 18 samples counts.
        const qint64 worst =
            std::max(*std::max_element(first.begin(), first.end()), *std::max_element(again.begin(), again.end()));
        qInfo().noquote() << QString("reload of 60 languages: first %1 ms, unchanged %2 ms, worst %3 ms (under 100)")
                                 .arg(medianNs(first) / 1e6, 0, 'f', 2)
                                 .arg(medianNs(again) / 1e6, 0, 'f', 2)
                                 .arg(worst / 1e6, 0, 'f', 2);
        QVERIFY(worst < 100 * 1000 * 1000);
    }
};

// Makes a QCoreApplication, which gives the reload its event loop without needing a display.
QTEST_GUILESS_MAIN(TranslationsBench)
#include "TranslationsBench.moc"
