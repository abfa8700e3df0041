/*
 * Runs the same bytes through INIReader::read and through Qt's own reader and fails on a
 * difference in keys, types or values. The bytes come from values written by QSettings, from
 * hand-made rows and from texts drawn by a seeded generator. They all meet in difference(), which
 * returns an empty string on agreement and a printable report otherwise, so a row states only its
 * input and Qt supplies the expected result. The last test goes without Qt and fixes which texts
 * count as format errors.
 */
#include <QDataStream>
#include <QDateTime>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "IniFixtures.h"
#include "TestRegistry.h"
#include "settings/INIReader.h"

using IniFixtures::qtReading;
using IniFixtures::readBytes;
using IniFixtures::writeWithQSettings;

namespace {
// The value's type and bytes as QDataStream writes them: tells a null string from an empty one and a string list
// from a variant list, which QVariant's own comparison does not.
QByteArray exactForm(const QVariant& value)
{
    // An int 42 comes out as int:00000002000000002a: the type number, one null flag, then the four
    // bytes of the value. A null QString streams its length as ffffffff, an empty one as 00000000,
    // which keeps the two apart.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    // typeName() is null for an invalid QVariant, so that case gets a name of its own. Hex keeps
    // control bytes and zeros readable in the report.
    return QByteArray(value.typeName() ? value.typeName() : "(invalid)") + ':' + bytes.toHex();
}

QString describe(const std::optional<QVariantMap>& values)
{
    if (!values)
        return "format error";
    QStringList lines;
    // QMap iterates in key order, so both listings in a report line up. Percent encoding keeps a
    // key with a line break on one line.
    for (auto it = values->cbegin(); it != values->cend(); ++it)
        lines << QString::fromLatin1(it.key().toUtf8().toPercentEncoding("/ ")) + " = " + exactForm(it.value());
    return lines.join("\n    ");
}

// Empty when our reader lists the same keys with the same values as Qt's; otherwise what each of them read.
QString difference(const QByteArray& text)
{
    const std::optional<QVariantMap> expected = qtReading(text);
    const std::optional<QVariantMap> actual = INIReader::read(text);
    // Two rejections count as agreement: both optionals are empty, and the comparison of contents
    // below is skipped.
    bool same = expected.has_value() == actual.has_value();
    if (same && expected) {
        // The key lists have to match before values are compared. The loop walks only Qt's keys,
        // so it would not notice an extra key of ours, and value() gives an invalid QVariant for a
        // missing one, which could pass for a real invalid value.
        same = expected->keys() == actual->keys();
        for (auto it = expected->cbegin(); same && it != expected->cend(); ++it)
            same = exactForm(it.value()) == exactForm(actual->value(it.key()));
    }
    if (same)
        return {};
    // One arg() call with three strings fills the markers in a single pass. Chained calls would
    // search the percent-encoded text again: a byte 1F becomes %1F, and its %1 would be taken for
    // a marker.
    return QString("text %1\n  Qt:  %2\n  ours: %3")
        .arg(QString::fromLatin1(text.toPercentEncoding(" =[]\"',;@()/")), describe(expected), describe(actual));
}

struct WrittenValue
{
    const char* name;
    QString key;
    QVariant value;
};

// Values of every kind Qt's writer has a form for, under keys of every shape.
QList<WrittenValue> writtenValues()
{
    // Keys have to stay distinct, because one test puts all rows into a single map where a
    // repeated key would replace the earlier value. Byte arrays with zeros carry an explicit
    // length, as a plain literal would end at the first zero; the 12 takes in the literal's own
    // closing zero after its 11 bytes. A section really named General is written by Qt as
    // %General, which keeps it apart from the default one.
    return {
        {"plain text", "name", QString("Instance number 7")},
        {"every special character", "special", QString("a;b=c,d\"e'f#g\\h[i]j%k@l(m)n/o?p")},
        {"leading and trailing spaces", "spaces", QString("  padded  ")},
        {"leading and trailing tabs", "tabs", QString("\tpadded\t")},
        {"only spaces", "blank", QString("   ")},
        {"quotes around", "quoted", QString("\"quoted\"")},
        {"commas", "commas", QString("a, b ,c")},
        {"semicolon and number sign", "comment", QString("x ; y # z")},
        {"equals signs", "equals", QString("=a=b=")},
        {"control characters", "control", QString("a\tb\nc\rd\ae\bf\fg\vh") + QChar(0) + QChar(0x1f)},
        {"backslashes", "backslashes", QString("C:\\Users\\me\\")},
        {"unicode", "unicode", QString::fromUtf8("été – 日本語 – \xf0\x9f\x98\x80 – \xd7\xa9\xd7\x9c")},
        {"empty text", "empty", QString("")},
        {"null text", "null", QString()},
        {"at sign first", "at", QString("@ByteArray(not bytes)")},
        {"double at sign first", "atat", QString("@@x")},
        {"number", "number", 42},
        {"negative large number", "large", qlonglong(-1234567890123LL)},
        {"fraction", "fraction", 0.1},
        {"true", "flag", true},
        {"string list", "list", QStringList{"one", "two, three", " four ", "\"five\""}},
        {"empty string list", "emptyList", QStringList{}},
        {"one-element list", "oneList", QStringList{"only"}},
        {"list of one empty string", "oneEmptyList", QStringList{""}},
        {"list of empty strings", "emptyItems", QStringList{"", "", ""}},
        {"list with at signs", "atList", QStringList{"@x", "@@y", "z"}},
        {"variant list", "variantList", QVariantList{1, "a", QRect(1, 2, 3, 4), QByteArray("\0b", 2)}},
        {"bytes with zero bytes", "bytes", QByteArray("\0\x01\xff\n\r\"\\)=;,", 12)},
        {"empty bytes", "noBytes", QByteArray("")},
        {"map", "map", QVariantMap{{"a", 1}, {"b", QStringList{"x", "y"}}, {"c", QVariantMap{{"d", "e"}}}}},
        {"rect", "rect", QRect(-1, 2, 300, 40)},
        {"size", "size", QSize(800, -1)},
        {"point", "point", QPoint(-5, 7)},
        {"floating rect", "rectF", QRectF(0.5, 1.5, 2.25, 3)},
        {"date and time", "when", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)},
        {"uuid", "uuid", QUuid("{12345678-1234-5678-9abc-def012345678}")},
        {"key in a section", "Section/key", QString("v")},
        {"key several sections deep", "UI/ModFolderPage_Page/Columns", QString("AAE=")},
        {"key under a section named General", "General/key", QString("v")},
        {"key with spaces", "a key/with spaces", QString("v")},
        {"key with unicode", QString::fromUtf8("clé/日本"), QString("v")},
        {"key with specials", "per%cent;semi=eq[br]#hash", QString("v")},
        {"key with uppercase and digits", "MaxMemAlloc2", 4096},
    };
}

// Pieces that make Qt's reader take its less travelled paths; random texts are strung together from them.
// clang-format off
const char* const textPieces[] = {
    "[General]", "[", "]", "[a]", "[sec b]", "[%general]", "\n", "\n", "\r\n", "\r", " ", "\t", "\v", "\f", "=", "=",
    "k", "key", "a/b", "/", "\\", "\\", "\"", "\"", ",", ",", ";", "#", "@", "@@", "@ByteArray(", "@Variant(",
    "@DateTime(", "@Rect(", "@Size(", "@Point(", "@Invalid()", "@String(", ")", "(", "1 2", "3 4", "%", "%41",
    "%U00e9", "%4", "x", "\\x4", "\\x", "\\0", "\\7", "\\n", "\\q", "\xc3\xa9", "\xc3", "\xa9", "\xef\xbb\xbf",
    "ConfigVersion", "\\\n", "\\\r\n", "1", " a ", "\\x20", "\\\\", "\\\"", "\\0\\0\\0\\x2\\0\\0\\0\\x1",
    "\xe2\x82\xac", "\x01", "\x80"
};
// clang-format on
}  // namespace

class INIReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }

    void valuesWrittenByQtReadAsQtReadsThem_data()
    {
        // Column names and types have to match the QFETCH lines of the test, which looks them up
        // by name at run time.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        for (const WrittenValue& written : writtenValues())
            QTest::newRow(written.name) << written.key << written.value;
    }
    void valuesWrittenByQtReadAsQtReadsThem()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QString path = m_dir.filePath("written.cfg");
        writeWithQSettings(path, {{"ConfigVersion", "1.3"}, {key, value}});
        const QString diff = difference(readBytes(path));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // All of the rows above in one file, so sections and their order play a part.
    void manyValuesInOneFileReadAsQtReadsThem()
    {
        QVariantMap values{{"ConfigVersion", "1.3"}};
        for (const WrittenValue& written : writtenValues())
            values.insert(written.key, written.value);
        // insert() replaces an existing key, and i % 5 yields only Group0 to Group4, so five group
        // keys remain, holding the values for i = 59 to 63. The plain keys key0 to key63 all
        // differ, so the loop adds 69 entries.
        for (int i = 0; i < 64; ++i) {
            values.insert(QString("Group%1/key").arg(i % 5), QString("value %1, with \"quotes\" ; and more").arg(i));
            values.insert(QString("key%1").arg(i), QStringList{QString::number(i), "x"});
        }
        const QString path = m_dir.filePath("many.cfg");
        writeWithQSettings(path, values);
        const QString diff = difference(readBytes(path));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Agreement alone would not show a key that both readers lose, so the count is checked
        // against what was written.
        QCOMPARE(INIReader::read(readBytes(path))->size(), values.size());
    }

    void handEditedTextsReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The text ends at its first zero byte, as QByteArray takes it from a C string. A doubled
        // backslash in a row is a single one in the text, so the reader sees \x41 as four
        // characters.
        const auto row = [](const char* name, const char* text) { QTest::newRow(name) << QByteArray(text); };
        row("instance file", "[General]\nInstanceType=OneSix\nname=My pack\niconKey=grass\nMaxMemAlloc=4096\n");
        row("no section header", "ConfigVersion=1.3\nname=x\n");
        row("lower-case general", "[general]\nk=1\n");
        row("general in percent form", "[%General]\nk=1\n[General]\nk=2\n");
        row("section names trimmed", "[  Spaced  ]\nk=1\n");
        row("escaped section name", "[a%20b\\c]\nk=1\n");
        row("semicolon comments", "; top comment\n[General]\n;k=1\nj=2 ; trailing comment\n");
        row("number sign is no comment", "# note\n#k=1\nj=2\n");
        row("windows line ends", "[General]\r\nk=1\r\nj=two words\r\n");
        row("old mac line ends", "[General]\rk=1\rj=2\r");
        row("blank lines and indentation", "\n\n   [General]  \n\n\t k  =  v  \n\n   j\t=\t w \t\n");
        row("vertical tab and form feed are no indentation", "\vk=1\n\f[a]\nj=2\n");
        row("missing final line break", "[General]\nk=last");
        row("byte order mark", "\xef\xbb\xbf[General]\nk=1\n");
        row("byte order mark before a key", "\xef\xbb\xbf k=1\n");
        row("duplicate keys", "k=1\nk=2\nk=3\n");
        row("duplicate sections", "[a]\nk=1\n[b]\nk=2\n[a]\nk=3\nj=4\n");
        // Both sections name the key a/x, once as x in section a and once as a/x in General. The
        // differing values 2 and 1 show which one won. The next row does the same with a/b/x,
        // split at two different slashes.
        row("section beats its prefix in general", "[a]\nx=2\n[General]\na/x=1\n");
        row("deeper section beats shallower", "[a/b]\nx=2\n[a]\nb/x=1\n");
        row("line without equals", "[General]\nstray words\nk=1\n");
        row("empty value", "k=\nj=  \n");
        row("empty key", "=v\n[s]\n=w\n");
        row("slashes at the ends of keys", "/a//b/=1\na/b=2\n\\c=3\n");
        row("quoted value", "k=\"  spaced ; = , # \"\n");
        row("quoted parts joined", "k=\"a\" b \"c\" d\n");
        row("quote left open", "k=\"never closed\nj=1\n");
        row("quoted line break", "k=\"one\ntwo\"\n");
        row("escapes", "k=\\a\\b\\f\\n\\r\\t\\v\\\"\\'\\\\\\?\n");
        // Here \x0042 has leading zeros, \x1F600 exceeds the 16 bits of a QChar, and \xZ has no
        // digit at all.
        row("hex escapes", "k=\\x41\\x0042\\xe9\\x1F600\\xZ\n");
        row("octal escapes", "k=\\101\\0\\7\\1011\\8\n");
        row("unknown escape drops its letter", "k=a\\qb\\#c\n");
        row("escaped blanks stay", "k=a\\x20\\t\n");
        row("trailing backslash keeps blanks", "k=a  \\");
        row("continued line", "k=first \\\n  second\nj=1\n");
        row("continued line with carriage return", "k=first \\\r\nsecond\r\n");
        row("string list", "k=a, b ,c\n");
        row("string list with quotes", "k=\"a,b\", \" c \",d\n");
        row("trailing comma", "k=a,\n");
        row("lone comma", "k=,\n");
        row("typed values", "r=@Rect(1 2 3 4)\ns=@Size(5 6)\np=@Point(7 8)\ni=@Invalid()\nb=@ByteArray(x\\0y)\n");
        row("typed values with the wrong word count", "r=@Rect(1 2 3)\ns=@Size(5)\np=@Point(7 8 9)\n");
        row("typed values with odd spacing", "r=@Rect( 1 2 3 4)\ns=@Size(5  6)\np=@Point(a b)\n");
        row("string form", "k=@String(text)\n");
        row("doubled at sign", "k=@@text\nl=@@a, b\nm=@@a, @Invalid()\n");
        row("unknown at form", "k=@Unknown(1)\nj=@\n");
        row("streamed value cut short", "k=@Variant(\\0\\0\\0\\x2\\0\\0)\n");
        row("streamed value of unknown type", "k=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QQ\\0)\n");
        row("percent keys", "%41=1\n%U00e9=2\n%4=3\n%ZZ=4\n% 1=5\nk%=6\n");
        row("backslash keys", "a\\b=1\n");
        row("utf-8 keys and values", "cl\xc3\xa9=\xc3\xa9t\xc3\xa9\n\xe6\x97\xa5=\xe2\x82\xac\n");
        // C3 starts a two-byte UTF-8 character. Its second byte is missing here, or an escape
        // stands in between, or the whole pair follows a backslash; FF occurs nowhere in valid
        // UTF-8.
        row("broken utf-8", "k=\xc3\nj=\xc3\\n\xa9\nl=a\\\xc3\xa9z\n\xff=1\n");
        row("comment inside a value's quotes", "k=\"a ; b\" ; c\n");
        row("semicolon right after the equals sign", "k=;x\n");
        row("header with text after it", "[a] k=1\nj=2\n");
        row("equals sign inside quotes in a key", "\"a=b\"=c\n");
        row("unclosed section header", "[General\nk=1\n");
        row("section header cut by a semicolon", "[a;b]\nk=1\n");
    }
    void handEditedTextsReadAsQtReadsThem()
    {
        QFETCH(QByteArray, text);
        const QString diff = difference(text);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Texts strung together at random, from pieces that matter to the reader or from single bytes, with a fixed
    // seed per row.
    void randomTextsReadAsQtReadsThem_data()
    {
        QTest::addColumn<bool>("fromPieces");
        QTest::addColumn<quint32>("seed");
        // The u suffix is needed: QTest checks the type of each value against its column, and a
        // plain 1 is an int, not a quint32.
        QTest::newRow("pieces, seed 1") << true << 1u;
        QTest::newRow("pieces, seed 2") << true << 2u;
        QTest::newRow("bytes, seed 1") << false << 1u;
        QTest::newRow("bytes, seed 2") << false << 2u;
    }
    void randomTextsReadAsQtReadsThem()
    {
        QFETCH(bool, fromPieces);
        QFETCH(quint32, seed);
        static const QByteArray bytes(" \t\n\r\v\f=;\"\\,[]%@()/xUu0179aAfFgG#k\xc3\xa9\x80\xff\xef\xbb\xbf");
        // One generator serves all 600 rounds, so the text of a round depends on every draw before
        // it. A failing round is repeated by running its row from the start, and changing the
        // pieces or the order of draws changes the texts that follow.
        QRandomGenerator random(seed);
        const int pieceCount = int(std::size(textPieces));
        for (int round = 0; round < 600; ++round) {
            QByteArray text;
            // The bound is exclusive: 0 to 29 pieces or 0 to 39 bytes, so empty texts can occur
            // too.
            const int length = random.bounded(fromPieces ? 30 : 40);
            for (int i = 0; i < length; ++i) {
                if (!fromPieces) {
                    text += bytes.at(random.bounded(bytes.size()));
                    continue;
                }
                // Every other text puts its pieces on key lines, so more of them reach the value parser.
                if (round % 2 == 0 && random.bounded(4) == 0)
                    text += QByteArray("\n") + textPieces[random.bounded(pieceCount)] + "=";
                // After a prefix of line break, piece and equals sign, this piece becomes the
                // start of a value. In odd rounds no prefix is drawn and the pieces just follow
                // each other.
                text += textPieces[random.bounded(pieceCount)];
            }
            const QString diff = difference(text);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    void unclosedSectionHeaderIsAFormatError()
    {
        QVERIFY(!INIReader::read("[General\nk=1\n"));
        // One unclosed header rejects the whole text: the valid k before it is not returned
        // either.
        QVERIFY(!INIReader::read("k=1\n[Other\n"));
        QVERIFY(INIReader::read("k=1\n[Other]\n"));
        QVERIFY(INIReader::read(QByteArrayView()));
    }

private:
    QTemporaryDir m_dir;
};

QUILL_TEST(INIReaderTest)
#include "INIReaderTest.moc"
