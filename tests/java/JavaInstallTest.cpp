/*
 * Pins down how JavaInstall values rank: architecture decides first, then version, then path, with
 * letter case ignored in the ranking of architecture and path. The ordering rows each give one
 * pair, lower entry first, and the shared test body compares the pair in both directions. Further
 * tests look at ties that differ in letter case, at entries that are not Java installations, and
 * at sortJavaInstalls. The sort test depends on the tie rule: two entries that rank equal must
 * keep their input order, although == tells them apart.
 */
#include <QTest>

#include "TestRegistry.h"
#include "java/JavaInstall.h"

namespace {
// Gives a shared pointer because sortJavaInstalls works on a list of JavaInstall::Ptr; the
// comparison tests build plain values instead.
JavaInstall::Ptr install(const QString& version, const QString& arch, const QString& path)
{
    return std::make_shared<JavaInstall>(JavaVersion(version), arch, path);
}

// A chooser entry that is not a Java installation.
class PlainVersion : public BaseVersion
{
public:
    explicit PlainVersion(const QString& name) : m_name(name) {}
    // Descriptor and name return the same text, so the tests hold whichever of the two a
    // comparison reads.
    QString descriptor() const override { return m_name; }
    QString name() const override { return m_name; }
    QString typeString() const override { return {}; }

private:
    QString m_name;
};
}  // namespace

// How found Java runtimes compare, show and sort.
class JavaInstallTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textForms()
    {
        const auto java = install("17.0.2", "amd64", "/usr/lib/jvm/17/bin/java");
        QCOMPARE(java->descriptor(), "17.0.2");
        QCOMPARE(java->name(), "17.0.2");
        // The type string carries the architecture; the path shows up in none of the three texts.
        QCOMPARE(java->typeString(), "amd64");
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("lowVersion");
        QTest::addColumn<QString>("lowArch");
        QTest::addColumn<QString>("lowPath");
        QTest::addColumn<QString>("highVersion");
        QTest::addColumn<QString>("highArch");
        QTest::addColumn<QString>("highPath");
        // Version and path both point the other way here (21 above 8, "/b" after "/a"), so the row
        // passes only if architecture is weighed before them.
        QTest::newRow("architecture first") << "21"
                                            << "aarch64"
                                            << "/b"
                                            << "8"
                                            << "amd64"
                                            << "/a";
        // Once case is ignored the architectures tie, and 17 against 21 decides.
        QTest::newRow("architecture ignores case") << "17"
                                                   << "AMD64"
                                                   << "/a"
                                                   << "21"
                                                   << "amd64"
                                                   << "/a";
        // Version parts compare as numbers. As text, "17.0.10" would come before "17.0.9", because
        // '1' sorts before '9', and the paths would also give the reverse order.
        QTest::newRow("then version") << "17.0.9"
                                      << "amd64"
                                      << "/z"
                                      << "17.0.10"
                                      << "amd64"
                                      << "/a";
        QTest::newRow("then path ignoring case") << "17"
                                                 << "amd64"
                                                 << "/opt/A"
                                                 << "17"
                                                 << "amd64"
                                                 << "/opt/b";
        // Digits in a path count as one number: 9 is below 10, while a character by character
        // comparison would put "/jdk10" first.
        QTest::newRow("path numbers naturally") << "17"
                                                << "amd64"
                                                << "/jdk9"
                                                << "17"
                                                << "amd64"
                                                << "/jdk10";
    }
    void ordering()
    {
        QFETCH(QString, lowVersion);
        QFETCH(QString, lowArch);
        QFETCH(QString, lowPath);
        QFETCH(QString, highVersion);
        QFETCH(QString, highArch);
        QFETCH(QString, highPath);
        const JavaInstall low(JavaVersion(lowVersion), lowArch, lowPath);
        const JavaInstall high(JavaVersion(highVersion), highArch, highPath);
        QVERIFY(low < high);
        // Asking the reverse as well catches a comparison that answers true both ways.
        QVERIFY(!(high < low));
        QVERIFY(high > low);
        QVERIFY(!(low == high));
    }

    // The operators differ in how they treat case: < sees a tie, == compares exactly, and > is
    // true whenever neither of those holds. So > is true in both directions for this pair, which
    // makes it unfit as a sort predicate; sorting needs a comparison that leaves ties unordered.
    void caseOnlyDifferenceIsNeitherLessNorEqual()
    {
        const JavaInstall upper(JavaVersion("17"), "AMD64", "/a");
        const JavaInstall lower(JavaVersion("17"), "amd64", "/a");
        QVERIFY(!(upper < lower));
        QVERIFY(!(lower < upper));
        QVERIFY(!(upper == lower));
        QVERIFY(upper > lower);
        QVERIFY(lower > upper);
        // Equality goes by content: a separate object with the same version, architecture and path
        // is equal.
        QVERIFY(JavaInstall(JavaVersion("17"), "amd64", "/a") == lower);
    }

    void againstOtherChooserEntries()
    {
        JavaInstall java(JavaVersion("17"), "amd64", "/a");
        JavaInstall older(JavaVersion("11"), "amd64", "/a");
        // Through this reference the static type is BaseVersion, so overload choice can't see a
        // JavaInstall. The result must still put 17 above 11.
        BaseVersion& asBase = older;
        QVERIFY(java > asBase);
        QVERIFY(!(java < asBase));

        // Any other entry compares by name, case-sensitively.
        PlainVersion upper("Z");
        PlainVersion lower("a");
        // The name "17" starts with a digit, which sorts before both "Z" and "a" in a
        // case-sensitive comparison.
        QVERIFY(java < lower);
        QVERIFY(java < upper);
        // "1" is a prefix of "17", and the shorter text ranks lower.
        PlainVersion smaller("1");
        QVERIFY(java > smaller);
    }

    // One ordering, stable: entries that tie keep the order they were found in.
    void sortsStably()
    {
        QList<JavaInstall::Ptr> list = {install("21", "amd64", "/x"),      install("17", "AMD64", "/a"),
                                        install("17", "amd64", "/a"),      install("8", "aarch64", "/c"),
                                        install("17.0.10", "amd64", "/b"), install("17.0.9", "amd64", "/b")};
        // These pointers identify the tied pair itself, so the checks after the sort compare
        // objects and not just their texts. Both happen to end at the indexes they started from:
        // "aarch64" moves in front of them as "21" moves to the end.
        const JavaInstall::Ptr upperFirst = list[1];
        const JavaInstall::Ptr lowerSecond = list[2];
        sortJavaInstalls(list);
        QStringList order;
        for (const auto& java : list)
            order.append(java->architecture + ' ' + java->javaVersion.toString() + ' ' + java->path);
        // "aarch64" leads in spite of version 8, and a bare 17 ranks below 17.0.9.
        QCOMPARE(order, (QStringList{"aarch64 8 /c", "AMD64 17 /a", "amd64 17 /a", "amd64 17.0.9 /b",
                                     "amd64 17.0.10 /b", "amd64 21 /x"}));
        QCOMPARE(list[1], upperFirst);
        QCOMPARE(list[2], lowerSecond);

        // Swapping the tied pair and sorting again must keep the new order. A sort that broke the
        // tie by letter case would put "AMD64" back in front.
        std::swap(list[1], list[2]);
        sortJavaInstalls(list);
        QCOMPARE(list[1], lowerSecond);
    }
};

QUILL_TEST(JavaInstallTest)
#include "JavaInstallTest.moc"
