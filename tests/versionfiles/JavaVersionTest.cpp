/*
 * Feeds texts and numbers into JavaVersion and checks the parts, the launch answers and the
 * comparisons that come out. Old texts such as 1.8.0_202 and new ones such as 17.0.2 end up in the
 * same major, minor, security and tag parts. Two parsed versions compare by those parts, while a
 * pair with an unparsed side compares by text. Each slot builds its own values, so no order of
 * calls matters.
 */
#include <QTest>

#include "TestRegistry.h"
#include "versionfiles/JavaVersion.h"

// Java version texts: parsing, the three launch questions and the ordering.
class JavaVersionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("prerelease");
        // The leading "1." of the old style is dropped and the update number becomes the security
        // part: 1.8.0_202 gives 8, 0 and 202.
        QTest::newRow("old style") << "1.8.0_202" << true << 8 << 0 << 202 << QString();
        QTest::newRow("old style with build") << "1.8.0_202-b08" << true << 8 << 0 << 202 << "b08";
        QTest::newRow("old style empty update") << "1.8.0_" << true << 8 << 0 << 0 << QString();
        QTest::newRow("java 7") << "1.7.0_80" << true << 7 << 0 << 80 << QString();
        QTest::newRow("new style") << "17.0.2" << true << 17 << 0 << 2 << QString();
        // What follows a plus sign is dropped, whereas the b08 after a dash above is kept as the
        // tag.
        QTest::newRow("build suffix ignored") << "17.0.2+8" << true << 17 << 0 << 2 << QString();
        QTest::newRow("early access") << "21-ea" << true << 21 << 0 << 0 << "ea";
        QTest::newRow("fourth part ignored") << "17.0.1.1" << true << 17 << 0 << 1 << QString();
        // Text before the first digits is skipped, so a text needs no particular start to count as
        // parsed.
        QTest::newRow("text before") << "openjdk 21" << true << 21 << 0 << 0 << QString();
        QTest::newRow("no digits") << "java" << false << 0 << 0 << 0 << QString();
        QTest::newRow("empty") << "" << false << 0 << 0 << 0 << QString();
        // A number too large for an int reads as 0, but the text still counts as parsed. Only that
        // part is lost, as the next row shows with major 17 kept.
        QTest::newRow("major overflows") << "99999999999" << true << 0 << 0 << 0 << QString();
        QTest::newRow("security overflows") << "17.0.99999999999" << true << 17 << 0 << 0 << QString();
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, security);
        QFETCH(QString, prerelease);
        const JavaVersion version(text);
        // The text comes back exactly as given, even where parts of it were ignored or overflowed.
        QCOMPARE(version.toString(), text);
        QCOMPARE(version.parsed(), parsed);
        QCOMPARE(version.major(), major);
        QCOMPARE(version.minor(), minor);
        QCOMPARE(version.security(), security);
        // QString equality treats null and empty alike, so this does not settle which of the two
        // an untagged version returns.
        QCOMPARE(version.prerelease(), prerelease);
    }

    void reassignmentOverwritesEverything()
    {
        JavaVersion version("21.0.3-ea");
        // The new text has no digits, so nothing in it could overwrite the old parts. Without a
        // reset, 21, 3 and the tag ea would survive the assignment.
        version = "java";
        QVERIFY(!version.parsed());
        QCOMPARE(version.major(), 0);
        QCOMPARE(version.security(), 0);
        QVERIFY(version.prerelease().isEmpty());
    }

    void launchQuestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("permGen");
        QTest::addColumn<bool>("modular");
        QTest::addColumn<bool>("utf8");
        // The rows sit on both sides of each limit: PermGen ends with 8, modules begin with 9, and
        // UTF-8 is the default from 18 but not yet in 17.
        QTest::newRow("8") << "1.8.0_202" << false << false << false;
        QTest::newRow("7") << "1.7.0_80" << true << false << false;
        QTest::newRow("9") << "9" << false << true << false;
        QTest::newRow("17.0.9") << "17.0.9" << false << true << false;
        QTest::newRow("18") << "18" << false << true << true;
        // A version that could not be parsed answers like a Java older than 8.
        QTest::newRow("unparsed") << "unknown" << true << false << false;
        QTest::newRow("empty") << "" << true << false << false;
    }
    void launchQuestions()
    {
        QFETCH(QString, text);
        QFETCH(bool, permGen);
        QFETCH(bool, modular);
        QFETCH(bool, utf8);
        const JavaVersion version(text);
        QCOMPARE(version.requiresPermGen(), permGen);
        QCOMPARE(version.isModular(), modular);
        QCOMPARE(version.defaultsToUtf8(), utf8);
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("pre-release before release") << "21-ea"
                                                    << "21";
        QTest::newRow("pre-release before next update") << "21-ea"
                                                        << "21.0.1";
        QTest::newRow("release before update") << "21"
                                               << "21.0.1";
        // Text order would put 17.0.10 first, because 1 sorts before 9.
        QTest::newRow("numbers, not text") << "17.0.9"
                                           << "17.0.10";
        QTest::newRow("tags in natural order") << "21-ea"
                                               << "21-rc";
        // Digits inside a tag compare as a number too, so b9 comes before b10.
        QTest::newRow("tag numbers") << "17.0.2-b9"
                                     << "17.0.2-b10";
        QTest::newRow("old style before new") << "1.8.0_202"
                                              << "17";
        QTest::newRow("unparsed by text") << "java"
                                          << "unknown";
        // One parsed side is not enough for comparing by number. Both fall back to their texts,
        // where the digit 1 sorts before j.
        QTest::newRow("unparsed against parsed by text") << "17"
                                                         << "java";
    }
    void ordering()
    {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        const JavaVersion a(lower);
        const JavaVersion b(higher);
        // Each pair is asked in both directions and through each operator, so an operator that
        // disagrees with the others shows up.
        QVERIFY(a < b);
        QVERIFY(!(b < a));
        QVERIFY(b > a);
        QVERIFY(!(a > b));
        QVERIFY(!(a == b));
    }

    void equality_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("missing parts are zero") << "21-ea"
                                                << "21.0.0-ea";
        QTest::newRow("same unparsed text") << "unknown"
                                            << "unknown";
        // The texts differ but the parts are the same, 8, 0 and 202, and the parts decide.
        QTest::newRow("old and new style") << "1.8.0_202"
                                           << "8.0.202";
    }
    void equality()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(JavaVersion(a) == JavaVersion(b));
        // Equal versions must be neither below nor above each other, or sorting would contradict
        // equality.
        QVERIFY(!(JavaVersion(a) < JavaVersion(b)));
        QVERIFY(!(JavaVersion(a) > JavaVersion(b)));
    }

    // Settles only that the two differ, not which of them sorts first.
    void tagCaseMatters() { QVERIFY(!(JavaVersion("21-EA") == JavaVersion("21-ea"))); }

    void fromNumbers_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prerelease");
        // Zeros at the end are left out of the text: 8, 0, 0, 0 gives "8" and 17, 0, 2, 0 gives
        // "17.0.2".
        QTest::newRow("major only") << 8 << 0 << 0 << 0 << "8" << QString();
        QTest::newRow("17") << 17 << 0 << 0 << 0 << "17" << QString();
        QTest::newRow("security") << 17 << 0 << 2 << 0 << "17.0.2" << QString();
        // A build number needs the zeros before it to keep its place, and it also becomes the tag.
        // Reading such a text back is not the same: parsing ignores a fourth part, so the tag
        // would be lost.
        QTest::newRow("build fills zeros") << 21 << 0 << 0 << 7 << "21.0.0.7"
                                           << "7";
        QTest::newRow("minor") << 17 << 1 << 0 << 0 << "17.1" << QString();
        QTest::newRow("all parts") << 21 << 0 << 3 << 9 << "21.0.3.9"
                                   << "9";
    }
    void fromNumbers()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, security);
        QFETCH(int, build);
        QFETCH(QString, text);
        QFETCH(QString, prerelease);
        const JavaVersion version(major, minor, security, build, "Name");
        QCOMPARE(version.toString(), text);
        QCOMPARE(version.prerelease(), prerelease);
        // The comparison above accepts an empty text for a null one, so nullness is checked on its
        // own: build 0 leaves the tag null.
        QCOMPARE(version.prerelease().isNull(), prerelease.isNull());
        QVERIFY(version.parsed());
        QCOMPARE(version.name(), "Name");
    }

    void buildsOrderAsTags()
    {
        // Build 9 is the tag "9", so it sorts before the same version without a build, and it
        // sorts between 8 and 10 by number, not by text.
        const JavaVersion build9(21, 0, 3, 9, {});
        QVERIFY(build9 < JavaVersion(21, 0, 3, 0, {}));
        QVERIFY(build9 > JavaVersion(21, 0, 3, 8, {}));
        QVERIFY(build9 < JavaVersion(21, 0, 3, 10, {}));
        // The name takes no part.
        QVERIFY(JavaVersion(17, 0, 2, 8, "Temurin") == JavaVersion("17.0.2-8"));
    }

    void defaultIsEmptyAndUnparsed()
    {
        const JavaVersion version;
        QVERIFY(version.toString().isNull());
        QVERIFY(!version.parsed());
        // Unlike the version text, which is null by default, the name starts out as an empty text
        // that is not null.
        QVERIFY(version.name().isEmpty() && !version.name().isNull());
    }
};

QUILL_TEST(JavaVersionTest)
#include "JavaVersionTest.moc"
