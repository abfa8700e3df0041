/*
 * Checks the compiled-in tables of g_VersionFilterData: which library files belong to an old game
 * version, the shape of that table, and the cutoff moment for core mods. Rows pair a version
 * string with the exact file list expected, order included. The tests only read the global, so
 * none depends on another having run.
 */
#include <QTest>

#include "TestRegistry.h"
#include "versionfiles/VersionFilterData.h"

namespace {
// A version without an entry gives an empty list: value() returns a default for a missing key and
// adds nothing to the table.
QStringList fileNames(const QString& gameVersion)
{
    QStringList names;
    for (const FMLlib& lib : g_VersionFilterData.legacyFmlLibraries.value(gameVersion))
        names.append(lib.filename);
    return names;
}
}  // namespace

// The compiled-in tables about old game versions.
class VersionFilterDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void legacyLibraries_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("files");
        const QStringList base = {"argo-2.25.jar", "guava-12.0.1.jar", "asm-all-4.0.jar"};
        QTest::newRow("1.3.2") << "1.3.2" << base;
        QTest::newRow("1.4") << "1.4" << base + QStringList{"bcprov-jdk15on-147.jar"};
        QTest::newRow("1.4.7") << "1.4.7" << base + QStringList{"bcprov-jdk15on-147.jar"};
        const auto v15 = [](const QString& deobf) {
            return QStringList{
                "argo-small-3.2.jar", "guava-14.0-rc3.jar", "asm-all-4.1.jar", "bcprov-jdk15on-148.jar", deobf,
                "scala-library.jar"};
        };
        QTest::newRow("1.5") << "1.5" << v15("deobfuscation_data_1.5.zip");
        QTest::newRow("1.5.1") << "1.5.1" << v15("deobfuscation_data_1.5.1.zip");
        QTest::newRow("1.5.2") << "1.5.2" << v15("deobfuscation_data_1.5.2.zip");
        QTest::newRow("1.3.1") << "1.3.1" << QStringList();
        QTest::newRow("1.6") << "1.6" << QStringList();
        // The lookup takes the string as it is, with no trimming and no prefix match, so "1.5.2 "
        // finds nothing although "1.5.2" has six files.
        QTest::newRow("trailing space") << "1.5.2 " << QStringList();
        QTest::newRow("suffix") << "1.4.7-pre" << QStringList();
    }
    void legacyLibraries()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, files);
        QCOMPARE(fileNames(version), files);
    }

    void tableShape()
    {
        const auto& table = g_VersionFilterData.legacyFmlLibraries;
        QCOMPARE(table.size(), 12);
        QVERIFY(!table.contains("1.6"));
        static const QRegularExpression sha1("^[0-9a-f]{40}$");
        for (const QList<FMLlib>& libs : table) {
            for (const FMLlib& lib : libs)
                QVERIFY2(sha1.match(lib.checksum).hasMatch(), qPrintable(lib.filename));
        }
        QCOMPARE(table.value("1.5.1")[4].checksum, "22e221a0d89516c1f721d6cab056a7e37471d0a6");
        QCOMPARE(table.value("1.4.3")[3].checksum, "b6f5d9926b0afbde9f4dbe3db88c5247be7794bb");
    }

    void coreModCutoff()
    {
        const QDateTime cutoff = g_VersionFilterData.coreModCutoffDate;
        QCOMPARE(cutoff.toUTC(), QDateTime(QDate(2013, 6, 25), QTime(13, 8, 56), Qt::UTC));
        const QDateTime atCutoff(QDate(2013, 6, 25), QTime(13, 8, 56), Qt::UTC);
        // The cutoff itself is not before the cutoff, but 13:08:55, one second earlier, is.
        QVERIFY(!(atCutoff < cutoff));
        QVERIFY(atCutoff.addSecs(-1) < cutoff);
    }
};

QUILL_TEST(VersionFilterDataTest)
#include "VersionFilterDataTest.moc"
