/*
 * Feeds gettext files written to a temporary folder to POTranslator and checks what its lookups
 * return. Each translator is built from a path, and isEmpty() then tells whether the file could be
 * read and parsed, while translate() gives the text or a null string. The fixture serves the
 * lookups, and short files made on the spot cover duplicates, long texts, malformed input and
 * string escapes. Some lookups also log, which is captured separately from the loading.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "FakeTranslationService.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "translations/POTranslator.h"
#include "util/MainThreadCheck.h"

namespace {
// A gettext file as translators hand it in: a fuzzy header, an entry with context and disambiguation, one
// without context, a continued source, a fuzzy entry and an escaped translation.
const QByteArray frenchPo = R"(# French translation of the launcher.
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: launcher 1.0\n"
"PO-Revision-Date: 2026-01-01 00:00+0000\n"
"Last-Translator: Someone <someone@example.org>\n"
"Language-Team: French <fr@example.org>\n"
"Language: fr\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"

#: MainWindow.cpp:10
msgctxt "MainWindow|tooltip"
msgid "Add"
msgstr "Ajouter"

msgid "Save"
msgstr "Enregistrer"

msgctxt "MainWindow"
msgid ""
"Long "
"text"
msgstr ""
"Un texte "
"long"

#, fuzzy
msgctxt "MainWindow"
msgid "Cafe"
msgstr "Caf\xC3\xA9"
)";

// The name is the same unless given, so a second call with the same folder writes over the first
// file. The file lasts only as long as the folder object.
QString writePo(const QTemporaryDir& dir, const QByteArray& content, const QString& name = "fr.po")
{
    const QString path = dir.filePath(name);
    writeFile(path, content);
    return path;
}
}  // namespace

// Qt Test calls init() before and cleanup() after every test and data row, so the permission to
// read on this thread is renewed for each of them and dropped even when one fails.
class POTranslatorTest : public QObject
{
    Q_OBJECT
    // The launcher reads gettext files on the pool; here the reader is driven directly.
    std::optional<MainThreadCheck::AllowedHere> m_readerDrivenDirectly;

private Q_SLOTS:
    void init() { m_readerDrivenDirectly.emplace(); }
    void cleanup() { m_readerDrivenDirectly.reset(); }

    // Checks the fixture itself: an empty complaint means that gettextCheck() found nothing wrong,
    // so failing lookups elsewhere point to the reader and not to the sample.
    void theFixtureIsAValidGettextFile()
    {
        QTemporaryDir dir;
        const QString complaint = TranslationFiles::gettextCheck(writePo(dir, frenchPo));
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }

    void lookups_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("disambiguation");
        QTest::addColumn<QString>("expected");
        // Null, not merely empty: lookups() passes a null value on as a null pointer, the way a
        // caller without context or disambiguation does.
        const QByteArray none;
        QTest::newRow("context and its disambiguation")
            << QByteArray("MainWindow") << QByteArray("Add") << QByteArray("tooltip") << "Ajouter";
        QTest::newRow("context without disambiguation")
            << QByteArray("MainWindow") << QByteArray("Add") << none << "Ajouter";
        // The part after the bar in "MainWindow|tooltip" narrows a lookup but is not required.
        // With "other", or with none, the entry is still found under "MainWindow".
        QTest::newRow("other disambiguation falls back to the context")
            << QByteArray("MainWindow") << QByteArray("Add") << QByteArray("other") << "Ajouter";
        QTest::newRow("other context") << QByteArray("Dialog") << QByteArray("Add") << none << QString();
        // An entry without msgctxt belongs to the empty context alone. The next row asks for the
        // same text under "MainWindow" and gets nothing.
        QTest::newRow("no msgctxt: the empty context") << QByteArray() << QByteArray("Save") << none << "Enregistrer";
        QTest::newRow("no msgctxt: not under a context")
            << QByteArray("MainWindow") << QByteArray("Save") << none << QString();
        QTest::newRow("continued strings join")
            << QByteArray("MainWindow") << QByteArray("Long text") << none << "Un texte long";
        // The fixture is a raw string, so the file holds the backslash escapes themselves, and the
        // reader has to turn the two bytes into one character.
        QTest::newRow("fuzzy entries are used, escapes decoded as UTF-8")
            << QByteArray("MainWindow") << QByteArray("Cafe") << none << QString::fromUtf8("Café");
        // The header has an empty msgid and a long msgstr. A lookup of the empty text must not
        // return that block.
        QTest::newRow("the header is not an entry") << QByteArray() << QByteArray() << none << QString();
        QTest::newRow("unknown text") << QByteArray("MainWindow") << QByteArray("Quit") << none << QString();
    }
    void lookups()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, disambiguation);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The second pass reads the same file with Windows line ends and must give the same
        // results.
        for (const QByteArray& content : {frenchPo, QByteArray(frenchPo).replace("\n", "\r\n")}) {
            POTranslator translator(writePo(dir, content));
            QVERIFY(!translator.isEmpty());
            const QString found =
                translator.translate(context.isNull() ? nullptr : context.constData(), source.constData(),
                                     disambiguation.isNull() ? nullptr : disambiguation.constData(), -1);
            QCOMPARE(found, expected);
            // QCOMPARE takes a null and an empty string as equal. The difference matters, since
            // null is how a translator says that it has no entry.
            QCOMPARE(found.isNull(), expected.isNull());
        }
    }

    void installedTranslatorServesTheApplication()
    {
        QTemporaryDir dir;
        POTranslator translator(writePo(dir, frenchPo));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(QCoreApplication::translate("MainWindow", "Add", "tooltip"), QString("Ajouter"));
        // There is no entry for "Quit", so Qt falls back to the source text.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Quit"), QString("Quit"));
        QCoreApplication::removeTranslator(&translator);
    }

    // The fixture marks the header and "Cafe" as fuzzy. "Add" follows the header directly, so a
    // mark that was not cleared would show up in its lookup.
    void fuzzyMarksTheNextEntryOnly()
    {
        QTemporaryDir dir;
        POTranslator translator(writePo(dir, frenchPo));
        // Started after loading, so the log holds only what the lookups write.
        LogCapture log(true);
        translator.translate("MainWindow", "Add", nullptr, -1);
        translator.translate(nullptr, "Save", nullptr, -1);
        QVERIFY2(!log.contains("fuzzy"), qPrintable(log.text()));
        translator.translate("MainWindow", "Cafe", nullptr, -1);
        QVERIFY(log.contains("Translation entry is fuzzy:"));
    }

    void laterEntriesWinAndOddLinesAreSkipped()
    {
        QTemporaryDir dir;
        // The first line has two spaces after msgid and is passed over, like the indented one,
        // without stopping the parse. Of the two "Open" entries the later replaces the earlier.
        POTranslator translator(writePo(dir,
                                        "msgid  \"Skipped\"\n"
                                        "msgid \"Open\"\nmsgstr \"Ouvrir\"\n"
                                        "msgid \"Open\"\nmsgstr \"Ouvrir encore\"\n"
                                        "  indented line\n"
                                        "msgid \"Empty\"\nmsgstr \"\"\n"));
        QVERIFY(!translator.isEmpty());
        QCOMPARE(translator.translate(nullptr, "Open", nullptr, -1), QString("Ouvrir encore"));
        QVERIFY(translator.translate(nullptr, "Skipped", nullptr, -1).isNull());
        LogCapture log(true);
        // An entry with an empty msgstr is kept: its lookup gives an empty text and logs that the
        // content is missing.
        QVERIFY(translator.translate(nullptr, "Empty", nullptr, -1).isEmpty());
        QVERIFY(log.contains("Translation entry has no content:"));
    }

    void longTextsAreFound()
    {
        const QByteArray context(300, 'c');
        const QByteArray source(600, 's');
        QTemporaryDir dir;
        POTranslator translator(
            writePo(dir, "msgctxt \"" + context + "|why\"\nmsgid \"" + source + "\"\nmsgstr \"long\"\n"));
        QCOMPARE(translator.translate(context.constData(), source.constData(), nullptr, -1), QString("long"));
        QCOMPARE(translator.translate(context.constData(), source.constData(), "why", -1), QString("long"));
        // One character short of the stored 600: a long source has to match in full, not just at
        // its start.
        QVERIFY(translator.translate(context.constData(), source.left(599).constData(), nullptr, -1).isNull());
    }

    // Each row is a fragment that must make the whole file fail, not just the entry it stands in.
    void parseFailuresLeaveAnEmptyTranslator_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("msgstr right after msgctxt") << QByteArray("msgctxt \"A\"\nmsgstr \"x\"\n");
        QTest::newRow("continuation before any keyword") << QByteArray("\"stray\"\nmsgid \"A\"\nmsgstr \"a\"\n");
        QTest::newRow("plural entry followed by another") << QByteArray(
            "msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n\n"
            "msgid \"Open\"\nmsgstr \"Offnen\"\n");
        QTest::newRow("msgctxt after msgid") << QByteArray("msgid \"A\"\nmsgctxt \"B\"\n");
        QTest::newRow("msgstr twice") << QByteArray("msgid \"A\"\nmsgstr \"a\"\nmsgstr \"b\"\n");
        QTest::newRow("broken continuation") << QByteArray("msgid \"A\"\nmsgstr \"\"\n\"unterminated\n");
        // The file holds \q, an escape the decoder refuses, so that msgid line is dropped. The
        // msgstr after it then follows another msgstr with no source between them.
        QTest::newRow("skipped msgid leaves msgstr without source")
            << QByteArray("msgid \"A\"\nmsgstr \"a\"\nmsgid \"\\q\"\nmsgstr \"b\"\n");
    }
    void parseFailuresLeaveAnEmptyTranslator()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        // A sound entry is added after the bad fragment. It must not be found either, which shows
        // that nothing is kept from a file that failed.
        POTranslator translator(writePo(dir, content + "msgid \"Later\"\nmsgstr \"Plus tard\"\n"));
        QVERIFY(translator.isEmpty());
        QVERIFY(translator.translate(nullptr, "Later", nullptr, -1).isNull());
    }

    void aMissingFileIsEmpty()
    {
        QTemporaryDir dir;
        POTranslator translator(dir.filePath("none.po"));
        QVERIFY(translator.isEmpty());
    }

    // isEmpty() reports a failed load, not a lack of entries: a file with only a comment parses
    // well and so does not count as empty.
    void anEntrylessFileIsNotEmpty()
    {
        QTemporaryDir dir;
        POTranslator translator(writePo(dir, "# nothing yet\n"));
        QVERIFY(!translator.isEmpty());
    }

    // The raw strings include the quotes and put the backslashes into the file as they stand. Rows
    // that do not decode leave the expected text unused.
    void stringDecoding_data()
    {
        QTest::addColumn<QByteArray>("quoted");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tab") << QByteArray(R"("a\tb")") << true << "a\tb";
        // Octal 101 is 65, the letter A, and the B after it is no octal digit, so it stays a
        // character of its own.
        QTest::newRow("octal then letter") << QByteArray(R"("\101B")") << true << "AB";
        QTest::newRow("two hex escapes") << QByteArray(R"("\x41\x42")") << true << "AB";
        QTest::newRow("hex UTF-8 bytes") << QByteArray(R"("\xC3\xA9")") << true << QString::fromUtf8("é");
        QTest::newRow("octal before the closing quote") << QByteArray(R"("A\101")") << true << "AA";
        QTest::newRow("hex before the closing quote") << QByteArray(R"("A\x42")") << true << "AB";
        // All four digits belong to the escape: octal 0101 is 65, the letter A. Stopping after
        // three would give the character 8 followed by "1".
        QTest::newRow("long octal run keeps the low byte") << QByteArray(R"("\0101")") << true << "A";
        // The expected text is put together from a QChar, because a zero byte inside a plain
        // literal would end it.
        QTest::newRow("empty hex run is a zero byte") << QByteArray(R"("\xZ")") << true << QString(QChar(0)) + "Z";
        QTest::newRow("quote and backslash") << QByteArray(R"("\"\\")") << true << "\"\\";
        QTest::newRow("control letters") << QByteArray(R"("\a\b\f\n\r\v")") << true << "\a\b\f\n\r\v";
        QTest::newRow("two quotes alone") << QByteArray(R"("")") << true << "";
        QTest::newRow("escaped q") << QByteArray(R"("\q")") << false << QString();
        QTest::newRow("lone backslash before the closing quote") << QByteArray(R"("A\")") << false << QString();
        QTest::newRow("no closing quote") << QByteArray(R"("A)") << false << QString();
        QTest::newRow("one quote") << QByteArray(R"(")") << false << QString();
    }
    void stringDecoding()
    {
        QFETCH(QByteArray, quoted);
        QFETCH(bool, decodes);
        QFETCH(QString, expected);
        // As a continuation string a malformed fragment stops the parse, so both outcomes show.
        QTemporaryDir dir;
        // The msgstr starts empty and the fragment continues it, so the stored translation is
        // exactly the decoded fragment.
        POTranslator translator(writePo(dir, "msgid \"key\"\nmsgstr \"\"\n" + quoted + "\n"));
        QCOMPARE(!translator.isEmpty(), decodes);
        if (decodes)
            QCOMPARE(translator.translate(nullptr, "key", nullptr, -1), expected);
    }
};

QUILL_TEST(POTranslatorTest)
#include "POTranslatorTest.moc"
