/*
 * Pins down the text helpers of StringUtils and the argument splitter of Commandline with fixed
 * inputs and exact results. Several checks come in pairs: Qt Test calls the slot ending in _data
 * first, then runs its partner once per row, where QFETCH reads the cells by column name. A row's
 * cells must therefore be streamed in the order and with the types of the addColumn calls. The
 * tests share no state and do not depend on running order.
 */
#include <QTest>

#include "TestRegistry.h"
#include "util/Commandline.h"
#include "util/StringUtils.h"

namespace {
// Reduces a comparison result to -1, 0 or 1, so the table fixes only the direction and
// naturalCompare stays free to return any magnitude.
int sign(int v)
{
    return (v > 0) - (v < 0);
}
}  // namespace

// Because Q_OBJECT sits in a .cpp file, the moc output is included at the end, after the full
// class definition it refers to.
class StringUtilsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void naturalCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("expected");
        // Character by character '9' is above '1' and file9 would come last; read as numbers, 9 is
        // below 10.
        QTest::newRow("numbers by value") << "file9"
                                          << "file10" << true << -1;
        QTest::newRow("numbers by value reversed") << "file10"
                                                   << "file9" << true << 1;
        QTest::newRow("case-insensitive equal") << "File"
                                                << "file" << false << 0;
        // 01 and 1 have the same value, so the difference only counts once nothing else separates
        // the texts. It must still count, or two different names would compare as equal.
        QTest::newRow("leading zeros decided at the end") << "a01"
                                                          << "a1" << true << -1;
        QTest::newRow("skipped space decided at the end") << "a 1"
                                                          << "a1" << true << -1;
        QTest::newRow("longer digit run is larger") << "v100"
                                                    << "v99" << true << 1;
        QTest::newRow("same digits different tail") << "1.2.3"
                                                    << "1.2.10" << true << -1;
        QTest::newRow("identical") << "abc"
                                   << "abc" << true << 0;
        QTest::newRow("prefix") << "abc"
                                << "abcd" << true << -1;
    }
    void naturalCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, caseSensitive);
        QFETCH(int, expected);
        const auto cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        QCOMPARE(sign(StringUtils::naturalCompare(a, b, cs)), expected);
    }

    void hexDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::newRow("digest, both cases") << "0123456789abcdefABCDEF" << true;
        // An empty text holds no wrong character, yet it must be refused, so a check that only
        // looks for bad characters is not enough.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letter past f") << "abcg" << false;
        QTest::newRow("space") << "ab cd" << false;
        // Unicode classes these characters as digits, so a test built on QChar::isDigit would
        // wrongly accept them; only ASCII counts.
        QTest::newRow("full-width digit") << QString::fromUtf8("１２") << false;
    }
    void hexDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QCOMPARE(StringUtils::isHexDigits(text), hex);
    }

    void fileSize_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<bool>("si");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << false << "0.00 KiB";
        // There is no unit below KiB: 500 / 1024 = 0.488, printed as 0.49.
        QTest::newRow("no bytes unit") << 500.0 << false << "0.49 KiB";
        // The unit is chosen on a coarser rounding than the two printed decimals. 1048524 / 1024 =
        // 1023.949 gives 1023.9 at one decimal and stays in KiB, while one byte more gives
        // 1023.9502, which rounds to 1024.0 and moves up to 1.00 MiB.
        QTest::newRow("just below a MiB") << 1048524.0 << false << "1023.95 KiB";
        QTest::newRow("rounds up a unit") << 1048525.0 << false << "1.00 MiB";
        QTest::newRow("MiB") << 1572864.0 << false << "1.50 MiB";
        QTest::newRow("si KB") << 1500.0 << true << "1.50 KB";
        QTest::newRow("si rounds up") << 999990.0 << true << "1.00 MB";
        QTest::newRow("si stays") << 999940.0 << true << "999.94 KB";
        // This is 2 PiB, but TiB is the last unit, so the number grows past 1024 instead.
        QTest::newRow("beyond last unit") << 2.0 * 1024 * 1024 * 1024 * 1024 * 1024 << false << "2048.00 TiB";
        QTest::newRow("negative keeps sign") << -1572864.0 << false << "-1.50 MiB";
    }
    void fileSize()
    {
        QFETCH(double, bytes);
        QFETCH(bool, si);
        QFETCH(QString, expected);
        QCOMPARE(StringUtils::humanReadableFileSize(bytes, si, 1), expected);
    }

    void truncateUrl()
    {
        // User name, password and fragment must vanish even when the URL is well within the limit.
        const QUrl shortUrl("https://user:pw@h.example/a/b.jar#frag");
        QCOMPARE(StringUtils::truncateUrlHumanFriendly(shortUrl, 80), QString("https://h.example/a/b.jar"));

        const QUrl url("https://files.example.com:8443/a/b/c/d/file.jar?x=1");
        // The expected text is exactly 48 characters long, so the limit is inclusive. With 47 the
        // folder c has to go too, which leaves 46.
        QCOMPARE(StringUtils::truncateUrlHumanFriendly(url, 48),
                 QString("https://files.example.com/a/b/c/.../file.jar?x=1"));
        QCOMPARE(StringUtils::truncateUrlHumanFriendly(url, 47),
                 QString("https://files.example.com/a/b/.../file.jar?x=1"));
        // Without the hard flag the limit is only a wish: host and file name are kept, giving 42
        // characters for a limit of 10. With the flag the text is cut to 20, dots included.
        QCOMPARE(StringUtils::truncateUrlHumanFriendly(url, 10), QString("https://files.example.com/.../file.jar?x=1"));
        const QString hard = StringUtils::truncateUrlHumanFriendly(url, 20, true);
        QCOMPARE(hard.size(), 20);
        QVERIFY(hard.endsWith("..."));
    }

    void randomIds()
    {
        const QString a = StringUtils::getRandomAlphaNumeric();
        const QString b = StringUtils::getRandomAlphaNumeric();
        // 32 lowercase hex digits without hyphens or braces; the anchors make the pattern cover
        // the whole id.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch());
        QVERIFY(a != b);
    }

    void splitFirst()
    {
        using P = QPair<QString, QString>;
        // The alias P is needed because the comma in QPair<QString, QString> would split the
        // macro's arguments. Only the first separator splits, so the later '=' stays in the right
        // half, and the three overloads must agree.
        QCOMPARE(StringUtils::splitFirst("key=value=x", QString("=")), P("key", "value=x"));
        QCOMPARE(StringUtils::splitFirst("key=value=x", QChar('=')), P("key", "value=x"));
        QCOMPARE(StringUtils::splitFirst("key=value=x", QRegularExpression("=+")), P("key", "value=x"));
        // Without a separator the whole text goes to the left half and the right half is empty.
        QCOMPARE(StringUtils::splitFirst("novalue", QString("=")), P("novalue", ""));
        QCOMPARE(StringUtils::splitFirst("novalue", QChar('=')), P("novalue", ""));
        QCOMPARE(StringUtils::splitFirst("novalue", QRegularExpression("=")), P("novalue", ""));
        // An empty separator is found at position 0, so here everything lands on the right.
        QCOMPARE(StringUtils::splitFirst("abc", QString()), P("", "abc"));
        QCOMPARE(StringUtils::splitFirst("aXbxc", QString("x"), Qt::CaseInsensitive), P("a", "bxc"));
    }

    void htmlListPatch_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The break goes directly behind the closing tag, ahead of any whitespace, and only when
        // nothing but whitespace lies between list and image.
        QTest::newRow("image after list") << "<ul><li>a</li></ul> <img src=x>"
                                          << "<ul><li>a</li></ul><br> <img src=x>";
        QTest::newRow("spaced tag") << "<ul></ ul ><img src=x>"
                                    << "<ul></ ul ><br><img src=x>";
        QTest::newRow("text between") << "<ul></ul>text<img src=x>"
                                      << "<ul></ul>text<img src=x>";
        QTest::newRow("no list") << "<p>x</p><img src=x>"
                                 << "<p>x</p><img src=x>";
        // The search must go on behind the first inserted break, or the second list would stay
        // unpatched.
        QTest::newRow("two lists") << "<ul></ul><img a><ul></ul><img b>"
                                   << "<ul></ul><br><img a><ul></ul><br><img b>";
    }
    void htmlListPatch()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(StringUtils::htmlListPatch(html), expected);
    }

    void splitArgs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("spaces and quotes") << "  -Xmx2G   -Dfoo=\"a b\" " << QStringList{"-Xmx2G", "-Dfoo=a b"};
        QTest::newRow("empty") << "" << QStringList{};
        // Quotes do not end an argument: a, then the quoted "b c", then d form the single argument
        // "ab cd".
        QTest::newRow("quoted joins adjacent text") << "a\"b c\"d" << QStringList{"ab cd"};
        QTest::newRow("empty quotes add nothing") << "x \"\" y" << QStringList{"x", "y"};
        // Windows paths must survive unquoted, so a backslash escapes only inside quotes, as the
        // next row shows.
        QTest::newRow("backslash outside quotes is copied") << "C:\\a\\b.jar" << QStringList{"C:\\a\\b.jar"};
        QTest::newRow("escape inside quotes") << "\"a\\\"b\\\\c\"" << QStringList{"a\"b\\c"};
        QTest::newRow("single quotes hold double") << "'say \"hi\"'" << QStringList{"say \"hi\""};
        QTest::newRow("tab is ordinary") << "a\tb c" << QStringList{"a\tb", "c"};
        QTest::newRow("unclosed quote runs to end") << "a \"b c" << QStringList{"a", "b c"};
    }
    void splitArgs()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        QCOMPARE(Commandline::splitArgs(input), expected);
    }
};

QUILL_TEST(StringUtilsTest)
#include "StringUtilsTest.moc"
