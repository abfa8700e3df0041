/*
 * Checks replaceTokensIn, which swaps each ${name} in a text for its value in a mapping and
 * removes tokens whose name is not mapped. Every row runs against the same three-entry mapping.
 */
#include <QTest>

#include "TestRegistry.h"
#include "launch/TokenReplacement.h"

class TokenReplacementTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replacesMappedTokensAndDropsOthers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("adjacent tokens and an unknown one") << "${a}${b}x${zz}"
                                                            << "AlphaBetax";
        QTest::newRow("only the first name mapped") << "${a}${nope}"
                                                    << "Alpha";
        QTest::newRow("plain text around each token") << "pre ${a} mid ${b} post"
                                                      << "pre Alpha mid Beta post";
        QTest::newRow("no tokens") << "--width 854"
                                   << "--width 854";
        QTest::newRow("a token ends at its own brace") << "${a}}"
                                                       << "Alpha}";
        QTest::newRow("empty braces alone are no token") << "x${}y"
                                                         << "x${}y";
        // A name has at least one character, so the first closing brace becomes part of it. The
        // token is ${}a} with the name }a, which is not mapped, and only x and y remain.
        QTest::newRow("empty braces run to the next brace") << "x${}a}y"
                                                            << "xy";
        // The line feed keeps this from being a token at all, so it stays in the text instead of
        // being dropped as unknown.
        QTest::newRow("a name never spans lines") << "${a\nb}"
                                                  << "${a\nb}";
        QTest::newRow("names are case-sensitive") << "${A}"
                                                  << "";
        // The value of loop looks like a token itself. A second pass over the result would turn it
        // into Alpha.
        QTest::newRow("a value is never replaced again") << "${loop}"
                                                         << "${a}";
    }
    void replacesMappedTokensAndDropsOthers()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const TokenMapping mapping{{"a", "Alpha"}, {"b", "Beta"}, {"loop", "${a}"}};
        QCOMPARE(replaceTokensIn(text, mapping), expected);
    }
};

QUILL_TEST(TokenReplacementTest)
#include "TokenReplacementTest.moc"
