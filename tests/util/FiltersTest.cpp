/*
 * Runs the predicates returned by the Filters factories on sample texts and compares their
 * verdicts. One table drives contains, equalsOrEmpty and regexp, with a string in each row
 * choosing the factory. equalsAny takes a list instead of a single pattern, so it has a slot of
 * its own. Qt Test calls the _data slot first and then the matching slot once per row, so the
 * column names and types have to agree between the two.
 */
#include <QTest>

#include "TestRegistry.h"
#include "util/Filters.h"

// The text tests that version choosers and resource lists put on their rows.
class FiltersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filtersAcceptTheirTexts_data()
    {
        // Only "contains" and "equalsOrEmpty" are compared by name; any other kind is run as a
        // regular expression, so a misspelt one would not be noticed here.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("contains") << "contains"
                                  << "beta"
                                  << "old_beta" << true;
        QTest::newRow("contains is case-sensitive") << "contains"
                                                    << "Beta"
                                                    << "old_beta" << false;
        QTest::newRow("equals or empty: equal") << "equalsOrEmpty"
                                                << "1.20.1"
                                                << "1.20.1" << true;
        QTest::newRow("equals or empty: empty text") << "equalsOrEmpty"
                                                     << "1.20.1"
                                                     << "" << true;
        // A shared beginning is not enough: "1.20" is neither empty nor the whole of "1.20.1".
        QTest::newRow("equals or empty: other") << "equalsOrEmpty"
                                                << "1.20.1"
                                                << "1.20" << false;
        // The expression is not anchored: "(beta)" is found at index 4 of "old_beta".
        QTest::newRow("regexp anywhere") << "regexp"
                                         << "(beta)|(release)"
                                         << "old_beta" << true;
        QTest::newRow("regexp no match") << "regexp"
                                         << "(alpha)|(snapshot)"
                                         << "release" << false;
        QTest::newRow("empty regexp takes all") << "regexp"
                                                << ""
                                                << "experiment" << true;
        QTest::newRow("regexp is case-sensitive") << "regexp"
                                                  << "(release)"
                                                  << "Release" << false;
    }
    void filtersAcceptTheirTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        Filters::Filter filter;
        if (kind == "contains")
            filter = Filters::contains(pattern);
        else if (kind == "equalsOrEmpty")
            filter = Filters::equalsOrEmpty(pattern);
        else
            filter = Filters::regexp(QRegularExpression(pattern));
        QCOMPARE(filter(text), accepted);
    }

    void equalsAnyWithoutValuesTakesAll()
    {
        // An empty list means no restriction, unlike Filters::any, which accepts nothing when it
        // is given no filters.
        QVERIFY(Filters::equalsAny({})("anything"));
        QVERIFY(Filters::equalsAny({"Java 17"})("Java 17"));
        QVERIFY(!Filters::equalsAny({"Java 17"})("Java 8"));
    }
};

QUILL_TEST(FiltersTest)
#include "FiltersTest.moc"
