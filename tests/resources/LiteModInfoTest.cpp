#include <QTest>

#include "TestRegistry.h"
#include "resources/LiteModInfo.h"

class LiteModInfoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void liteMod_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("version");
        QTest::newRow("version before revision")
            << QByteArray("{\"name\":\"voxel\",\"version\":\"1.2\",\"revision\":\"7\"}") << "voxel"
            << "1.2";
        QTest::newRow("revision") << QByteArray("{\"name\":\"voxel\",\"revision\":\"7\"}") << "voxel"
                                  << "7";
        QTest::newRow("numeric revision") << QByteArray("{\"name\":\"voxel\",\"revision\":7}") << "voxel"
                                          << "";
        QTest::newRow("no name") << QByteArray("{\"version\":\"1\"}") << ""
                                 << "1";
        QTest::newRow("not JSON") << QByteArray("nope") << ""
                                  << "";
    }
    void liteMod()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, version);
        const ModDetails details = ModUtils::ReadLiteModInfo(json);
        QCOMPARE(details.mod_id, id);
        QCOMPARE(details.name, id);
        QCOMPARE(details.version, version);
    }

    void liteModDetails()
    {
        const ModDetails details = ModUtils::ReadLiteModInfo(
            "{\"name\":\"v\",\"mcversion\":\"1.12.2\",\"author\":\"Ann, Bo\",\"description\":\"d\",\"url\":\" "
            "example.org\"}");
        QCOMPARE(details.mcVersion, QString("1.12.2"));
        QCOMPARE(details.authors, QStringList{"Ann, Bo"});
        QCOMPARE(details.description, QString("d"));
        QCOMPARE(details.homepage, QString(" example.org"));
    }

    void nilMod()
    {
        const ModDetails onlyName =
            ModUtils::ReadNilModInfo("@nilmod {\n  name: \"Nil Thing\";\n}", "thing.nilmod.css");
        QCOMPARE(onlyName.mod_id, QString("thing"));
        QCOMPARE(onlyName.name, QString("Nil Thing"));
        QCOMPARE(onlyName.version, QString("?"));
        QVERIFY(onlyName.description.isEmpty());
        QVERIFY(onlyName.authors.isEmpty());

        const ModDetails full = ModUtils::ReadNilModInfo(
            "@nilmod { name: x; description: 'A thing'; authors: \"Ann, Bo, Cy\"; version: 2.0; version: 2.1; }",
            "x.nilmod.css");
        QCOMPARE(full.description, QString("A thing"));
        QCOMPARE(full.authors, QStringList{"Ann, Bo, Cy"});
        QCOMPARE(full.version, QString("2.1"));
    }
};

QUILL_TEST(LiteModInfoTest)
#include "LiteModInfoTest.moc"
