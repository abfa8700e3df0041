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
        QTest::newRow("present beats missing") << "1.0"
                                               << "1" << 1;
        QTest::newRow("longer release") << "1.0.1"
                                        << "1.0" << 1;
        QTest::newRow("pre-release before release") << "1.0-beta"
                                                    << "1.0" << -1;
        QTest::newRow("pre-release as text") << "1.0-beta"
                                             << "1.0-rc" << -1;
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
        QTest::newRow("only build metadata") << "+build"
                                             << "" << 0;
        QTest::newRow("game versions") << "1.20.1"
                                       << "1.20" << 1;
        QTest::newRow("loader versions") << "0.15.11+build.3"
                                         << "0.15.9" << 1;
        QTest::newRow("beta numbers") << "1.0-beta.2"
                                      << "1.0-beta.10" << -1;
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
        const int sign = forward < 0 ? -1 : (forward > 0 ? 1 : 0);
        QCOMPARE(sign, expected);
        const auto backward = vb <=> va;
        QCOMPARE(backward < 0 ? -1 : (backward > 0 ? 1 : 0), -expected);
        QCOMPARE(va == vb, expected == 0);
    }

    void sections()
    {
        using Kind = Version::Section::Kind;
        const auto sections = Version("1.0-beta.2").sections();
        QCOMPARE(sections.size(), 5);
        QCOMPARE(sections.at(2).kind, Kind::Numeric);
        QCOMPARE(sections.at(2).text, QString());
        QCOMPARE(sections.at(3).kind, Kind::PreRelease);
        QCOMPARE(sections.at(3).text, QString("-beta."));
        QCOMPARE(Version("1.0-2").sections().at(3).kind, Kind::Text);
        QVERIFY(Version("0.15.11+build.3").sections().size() == 5);
    }
};

QUILL_TEST(VersionTest)
#include "VersionTest.moc"
