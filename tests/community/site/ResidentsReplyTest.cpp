/*
 * Checks how parseResidents turns a JSON reply into a map from lower-cased name to online flag.
 * One table lists replies that must be read, the other replies that must be refused. A refusal
 * covers the whole reply, so one bad entry also costs the good ones beside it.
 */
#include <QTest>

#include "TestRegistry.h"
#include "community/site/ResidentsReply.h"

using Quillmere::ResidentMap;

class ResidentsReplyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsValidLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ResidentMap>("expected");
        QTest::newRow("names lower-cased, in name order")
            << QByteArray(
                   R"({"version":1,"residents":[{"name":"Zed_9","online":false},{"name":"Miner_1","online":true}]})")
            << ResidentMap{{"miner_1", true}, {"zed_9", false}};
        // An empty list is a valid reply and gives an empty map, which is not the same as a
        // refusal, where there is no map at all.
        QTest::newRow("empty list") << QByteArray(R"({"version":1,"residents":[]})") << ResidentMap{};
        // These are the shortest and longest names accepted; the refusal table has the lengths
        // just outside, 2 and 17.
        QTest::newRow("names of 3 and 16 characters")
            << QByteArray(
                   R"({"version":1,"residents":[{"name":"abc","online":true},{"name":"abcdefghijklmnop","online":true}]})")
            << ResidentMap{{"abc", true}, {"abcdefghijklmnop", true}};
    }
    void readsValidLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(ResidentMap, expected);
        const auto residents = Quillmere::parseResidents(body);
        // This has to come before the dereference below: QVERIFY leaves the method when it fails.
        QVERIFY(residents);
        QCOMPARE(*residents, expected);
    }

    void refusesTheWholeReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("residents");
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"residents":[]})");
        QTest::newRow("version as text") << QByteArray(R"({"version":"1","residents":[]})");
        QTest::newRow("no version") << QByteArray(R"({"residents":[]})");
        QTest::newRow("residents not an array") << QByteArray(R"({"version":1,"residents":{}})");
        QTest::newRow("entry not an object") << QByteArray(R"({"version":1,"residents":["Miner_1"]})");
        // Both names become miner_1 once lower-cased and their online flags disagree, so the reply
        // is refused rather than one entry picked.
        QTest::newRow("same name in another case") << QByteArray(
            R"({"version":1,"residents":[{"name":"Miner_1","online":true},{"name":"miner_1","online":false}]})");
        QTest::newRow("name of two characters")
            << QByteArray(R"({"version":1,"residents":[{"name":"ab","online":true}]})");
        QTest::newRow("name of 17 characters")
            << QByteArray(R"({"version":1,"residents":[{"name":"abcdefghijklmnopq","online":true}]})");
        QTest::newRow("name with a hyphen")
            << QByteArray(R"({"version":1,"residents":[{"name":"mi-ner","online":true}]})");
        // Written as text, the five digits would fit the length rule, so it is the JSON type that
        // gets this entry refused.
        QTest::newRow("name as a number") << QByteArray(R"({"version":1,"residents":[{"name":12345,"online":true}]})");
        QTest::newRow("online as a string")
            << QByteArray(R"({"version":1,"residents":[{"name":"Miner_1","online":"true"}]})");
        QTest::newRow("online missing") << QByteArray(R"({"version":1,"residents":[{"name":"Miner_1"}]})");
        QTest::newRow("one bad entry after good ones")
            << QByteArray(R"({"version":1,"residents":[{"name":"Miner_1","online":true},{"name":"x","online":true}]})");
    }
    void refusesTheWholeReply()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!Quillmere::parseResidents(body));
    }
};

QUILL_TEST(ResidentsReplyTest)
#include "ResidentsReplyTest.moc"
