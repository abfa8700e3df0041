/*
 * Checks how Version splits a text into sections and orders two versions by them. A table fixes
 * the outcome of chosen pairs, a generated set checks that the order obeys the laws sorting relies
 * on, and a last test looks at the sections themselves. Taken together, the rows rank what can
 * stand at the first differing place: a pre-release is lowest, then a missing section, then text,
 * then a number.
 */
#include <QRandomGenerator>
#include <QTest>

#include "TestRegistry.h"
#include "util/Version.h"

class VersionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ordering_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");  // sign of a <=> b
        QTest::newRow("numbers numerically") << "1.10"
                                             << "1.9" << 1;
        QTest::newRow("leading zero") << "1.01"
                                      << "1.1" << 0;
        // The extra ".0" counts although its value is zero, so 1.0 and 1 are different versions,
        // whereas 1.01 and 1.1 are equal.
        QTest::newRow("present beats missing") << "1.0"
                                               << "1" << 1;
        QTest::newRow("longer release") << "1.0.1"
                                        << "1.0" << 1;
        QTest::newRow("pre-release before release") << "1.0-beta"
                                                    << "1.0" << -1;
        QTest::newRow("pre-release as text") << "1.0-beta"
                                             << "1.0-rc" << -1;
        // A hyphen starts a pre-release only when something other than a digit follows. Here it is
        // plain text, which ranks above a missing section.
        QTest::newRow("hyphen before digit is text") << "1.0-2"
                                                     << "1.0" << 1;
        QTest::newRow("space pre-release") << "1.2 beta"
                                           << "1.2" << -1;
        QTest::newRow("build metadata ignored") << "1.0+abc"
                                                << "1.0+xyz" << 0;
        QTest::newRow("two empty") << ""
                                   << "" << 0;
        QTest::newRow("empty below release") << ""
                                             << "1" << -1;
        // The lone pre-release is compared with nothing at all, and nothing wins.
        QTest::newRow("empty above lone pre-release") << ""
                                                      << " beta" << 1;
        QTest::newRow("007 is 7") << "007"
                                  << "7" << 0;
        QTest::newRow("0 is 00") << "0"
                                 << "00" << 0;
        QTest::newRow("0 below 1") << "0"
                                   << "1" << -1;
        QTest::newRow("trailing hyphen") << "1.0-"
                                         << "1.0" << 1;
        QTest::newRow("letter after digits") << "1.2a"
                                             << "1.2" << 1;
        QTest::newRow("letters compare") << "1.2a"
                                         << "1.2b" << -1;
        // Everything from the plus sign on is ignored, which leaves no sections, just like an
        // empty text.
        QTest::newRow("only build metadata") << "+build"
                                             << "" << 0;
        QTest::newRow("game versions") << "1.20.1"
                                       << "1.20" << 1;
        QTest::newRow("loader versions") << "0.15.11+build.3"
                                         << "0.15.9" << 1;
        // The number inside a pre-release is a section of its own, so 2 is below 10.
        QTest::newRow("beta numbers") << "1.0-beta.2"
                                      << "1.0-beta.10" << -1;
        QTest::newRow("digit above dot") << "2"
                                         << "." << 1;
        QTest::newRow("pre-release below text") << "1.0-rc1"
                                                << "1.0(2)" << -1;
        QTest::newRow("pre-release below lone hyphen") << "1.0-beta"
                                                       << "1.0-2" << -1;
        QTest::newRow("pre-release below zero") << "1.-beta"
                                                << "1.0" << -1;
        // By code units a letter would fall between ASCII and Arabic-Indic digits, and break the order.
        QTest::newRow("letters above numbers of other scripts") << "1.a" << QString::fromUtf8("1.\u0661\u0660") << 1;
        // The digits read 10 and 9, so they must be compared by value; by code units the first
        // digit, 1, would put the 10 below the 9.
        QTest::newRow("arabic-indic digits")
            << QString::fromUtf8("1.\u0661\u0660") << QString::fromUtf8("1.\u0669") << 1;
    }
    void ordering()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const Version va(a);
        const Version vb(b);
        const auto forward = va <=> vb;
        // The result of <=> may only be compared with a literal 0, so it is turned into an int
        // before QCOMPARE sees it.
        const int sign = forward < 0 ? -1 : (forward > 0 ? 1 : 0);
        QCOMPARE(sign, expected);
        // Swapping the operands must flip the sign, so each row covers both directions without a
        // mirrored twin.
        const auto backward = vb <=> va;
        QCOMPARE(backward < 0 ? -1 : (backward > 0 ? 1 : 0), -expected);
        // Equality has to agree with the ordering, so 1.01 == 1.1 must be true although the texts
        // differ.
        QCOMPARE(va == vb, expected == 0);
    }

    // Sorting needs a strict weak ordering; mixed section kinds are where it used to break.
    void orderingLawsHoldOverGeneratedVersions()
    {
        // Few characters, but they cover digits, separators, letters and digits of another script,
        // so short random texts often mix section kinds or turn out equal.
        const QString alphabet = QString::fromUtf8("0129.-+ a(z_\u0661\u0669");
        // The fixed seed yields the same texts on each run, so a failure can be repeated.
        QRandomGenerator random(20261217);
        QList<Version> versions;
        for (const char* seed : {"1.0-rc1", "1.0", "1.0(2)", "1.0-2", "1.0-beta", "", " beta"})
            versions.append(Version(QString::fromUtf8(seed)));
        while (versions.size() < 150) {
            QString text;
            // The upper bound is exclusive, which gives lengths from 1 to 8.
            const int length = random.bounded(1, 9);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(alphabet.size()));
            versions.append(Version(text));
        }
        const qsizetype n = versions.size();
        // Compares each ordered pair once and stores the sign at i * n + j. The triple loop below
        // makes 150 * 150 * 150 = 3375000 steps and then needs only lookups.
        QList<int> sign(n * n);
        for (qsizetype i = 0; i < n; ++i) {
            for (qsizetype j = 0; j < n; ++j) {
                const auto order = versions.at(i) <=> versions.at(j);
                sign[i * n + j] = order < 0 ? -1 : (order > 0 ? 1 : 0);
            }
        }
        // Only builds the message. QFAIL returns from the function it is written in, so it has to
        // stay in the test body; inside this lambda it would not end the test.
        auto describe = [&](const char* law, std::initializer_list<qsizetype> indexes) {
            QStringList texts;
            for (qsizetype index : indexes)
                texts.append('"' + versions.at(index).toString() + '"');
            return law + texts.join(", ").toUtf8();
        };
        for (qsizetype a = 0; a < n; ++a) {
            if (sign[a * n + a] != 0)
                QFAIL(describe("not irreflexive: ", {a}).constData());
            for (qsizetype b = 0; b < n; ++b) {
                if (sign[a * n + b] != -sign[b * n + a])
                    QFAIL(describe("not antisymmetric: ", {a, b}).constData());
                // Transitive both for "smaller" and for "equal", and mixing the two keeps the strict result.
                for (qsizetype c = 0; c < n; ++c) {
                    const int ab = sign[a * n + b];
                    const int bc = sign[b * n + c];
                    // If a equals b, then a relates to c as b does. If b equals c or both steps
                    // point the same way, the first sign carries over. With opposite signs, such
                    // as a < b and b > c, nothing follows, so the stored sign is compared with
                    // itself and passes.
                    const int expected = ab == 0 ? bc : (bc == 0 || bc == ab ? ab : sign[a * n + c]);
                    if (sign[a * n + c] != expected)
                        QFAIL(describe("not transitive: ", {a, b, c}).constData());
                }
            }
        }
    }

    void sections()
    {
        using Kind = Version::Section::Kind;
        const auto sections = Version("1.0-beta.2").sections();
        // The five sections are 1, the dot, 0, "-beta." and 2.
        QCOMPARE(sections.size(), 5);
        QCOMPARE(sections.at(2).kind, Kind::Numeric);
        // Leading zeros are removed from a numeric section, so a zero keeps no text at all. That
        // makes 0 equal to 00, and the kind is what tells it from a missing section.
        QCOMPARE(sections.at(2).text, QString());
        QCOMPARE(sections.at(3).kind, Kind::PreRelease);
        QCOMPARE(sections.at(3).text, QString("-beta."));
        QCOMPARE(Version("1.0-2").sections().at(3).kind, Kind::Text);
        // 0.15.11 alone makes five sections; the build part adds none.
        QVERIFY(Version("0.15.11+build.3").sections().size() == 5);
    }
};

QUILL_TEST(VersionTest)
#include "VersionTest.moc"
