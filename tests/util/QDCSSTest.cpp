/*
 * Feeds small CSS-like texts to QDCSS and looks up one value in each by a key made of block name,
 * dot and rule name. The rows cover quoting, repeated blocks, how a block's name is cut from its
 * selector, and what nesting does. Absent and empty values are kept apart throughout.
 */
#include <QTest>

#include "TestRegistry.h"
#include "util/QDCSS.h"

class QDCSSTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // "<none>" when the key is absent
        const QString meta = "@nilmod {\n  name: \"My Mod\";\n  version: 1.2;\n  authors: 'A, B';\n}\n";
        QTest::newRow("double quoted") << meta << "@nilmod.name"
                                       << "My Mod";
        QTest::newRow("bare") << meta << "@nilmod.version"
                              << "1.2";
        QTest::newRow("single quoted") << meta << "@nilmod.authors"
                                       << "A, B";
        QTest::newRow("absent key") << meta << "@nilmod.description"
                                    << "<none>";
        // A rule outside any block is not stored, not even under an empty block name.
        QTest::newRow("no block") << "name: x;"
                                  << ".name"
                                  << "<none>";
        // A bare value cannot contain spaces: the rule is left out and not shortened to "two".
        // Such values need quotes.
        QTest::newRow("bare value with spaces") << "b { name: two words; }"
                                                << "b.name"
                                                << "<none>";
        // An empty quoted value is present, so the lookup gives an empty text and not the absent
        // marker.
        QTest::newRow("empty quoted") << "b { name: \"\"; }"
                                      << "b.name"
                                      << "";
        QTest::newRow("later value wins") << "b { name: one; }\nb { name: two; }"
                                          << "b.name"
                                          << "two";
        // The hyphen ends the name, so the rules of "my-block" are found under "block", and two
        // blocks with the same last word would share their keys.
        QTest::newRow("hyphenated block keeps last word") << "my-block { k: v; }"
                                                          << "block.k"
                                                          << "v";
        // The marks "#" and "." are not part of the block's name, while the "@" in the first rows
        // is.
        QTest::newRow("selector marks dropped") << "#id { k: v; } .cls { k: w; }"
                                                << "cls.k"
                                                << "w";
        // The escaped quotes do not end the value, and their backslashes stay in the result, so a
        // caller sees them.
        QTest::newRow("escaped quote kept") << "b { name: \"say \\\"hi\\\"\"; }"
                                            << "b.name"
                                            << "say \\\"hi\\\"";
        // The first closing brace ends the outer block, which leaves "b: 2" outside of any block.
        QTest::newRow("nested block ends outer") << "outer { inner { a: 1; } b: 2; }"
                                                 << "outer.b"
                                                 << "<none>";
        // In the same text, "a: 1" comes before that first brace and is therefore stored under
        // "outer".
        QTest::newRow("inner rules count for the outer block") << "outer { inner { a: 1; } b: 2; }"
                                                               << "outer.a"
                                                               << "1";
        QTest::newRow("last rule without semicolon") << "b { k: v }"
                                                     << "b.k"
                                                     << "v";
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const auto value = QDCSS(text).get(key);
        // value_or turns a missing value into the marker, so both cases can be compared as plain
        // text.
        QCOMPARE(value.value_or("<none>"), expected);
    }
};

QUILL_TEST(QDCSSTest)
#include "QDCSSTest.moc"
