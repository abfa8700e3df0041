/*
 * Feeds texts to MinecraftTarget::parse and checks which address, port or world comes out, or that
 * it returns nothing. The second argument picks the reading: false looks for a server address with
 * an optional port, true takes the text as a world name. Qt Test runs the slot ending in _data
 * first and then calls its partner once for each row. Where log output matters, a LogCapture is
 * created before the parse so that it sees what the parse writes.
 */
#include <QTest>

#include "LogCapture.h"
#include "TestRegistry.h"
#include "launch/MinecraftTarget.h"

class MinecraftTargetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesServerAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("warns");
        QTest::newRow("host only") << "myserver"
                                   << "myserver" << 25565 << false;
        QTest::newRow("host and port") << "myserver:25570"
                                       << "myserver" << 25570 << false;
        QTest::newRow("bracketed IPv6 and port") << "[::1]:25570"
                                                 << "::1" << 25570 << false;
        QTest::newRow("bracketed IPv6 alone") << "[::1]"
                                              << "::1" << 25565 << false;
        // The port counts only when its colon follows the bracket directly. Here an x stands
        // between, so the 1 is ignored and the default 25565 stays.
        QTest::newRow("text after the bracket") << "[::1]x:1"
                                                << "::1" << 25565 << false;
        // With nothing in the brackets the port is not taken either: 25565 is expected, not 25570.
        QTest::newRow("empty brackets") << "[]:25570"
                                        << "" << 25565 << false;
        // More than one colon without brackets leaves no clear port, so the whole text becomes the
        // address.
        QTest::newRow("bare IPv6") << "::1"
                                   << "::1" << 25565 << false;
        QTest::newRow("three parts") << "a:b:c"
                                     << "a:b:c" << 25565 << false;
        QTest::newRow("unclosed bracket") << "[::1"
                                          << "[::1" << 25565 << false;
        QTest::newRow("empty port") << "myserver:"
                                    << "myserver" << 25565 << false;
        QTest::newRow("port not a number") << "myserver:abc"
                                           << "myserver" << 25565 << false;
        QTest::newRow("port above 16 bits") << "myserver:70000"
                                            << "myserver" << 25565 << true;
        QTest::newRow("port zero") << "myserver:0"
                                   << "myserver" << 25565 << true;
        // This is 2 to the power of 32, too big for a 32-bit integer. It counts as no number, like
        // abc, and gives no warning, while 70000 is a readable number out of range and does.
        QTest::newRow("port beyond 32 bits") << "myserver:4294967296"
                                             << "myserver" << 25565 << false;
        QTest::newRow("highest port") << "myserver:65535"
                                      << "myserver" << 65535 << false;
        QTest::newRow("spaces stay in the address") << "h --demo:25570"
                                                    << "h --demo" << 25570 << false;
    }
    void parsesServerAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(bool, warns);
        LogCapture log;
        const MinecraftTarget::Ptr target = MinecraftTarget::parse(text, false);
        QVERIFY(target);
        QCOMPARE(target->address, address);
        QCOMPARE(int(target->port), port);
        QVERIFY(target->world.isEmpty());
        // Compared in both directions, so a row that expects no warning fails if one is logged.
        QCOMPARE(log.contains("outside 1-65535"), warns);
    }

    void worldNamesAreTakenAsTheyAre()
    {
        const MinecraftTarget::Ptr target = MinecraftTarget::parse("New World: [2]", true);
        QVERIFY(target);
        QCOMPARE(target->world, QString("New World: [2]"));
        QVERIFY(target->address.isEmpty());
    }

    void refusesControlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("useWorld");
        QTest::newRow("line feed in an address") << "h\nlaunch" << false;
        // The control character comes after the digits of the port, so checking the host part
        // alone would miss it.
        QTest::newRow("carriage return in a port") << "h:25565\r" << false;
        QTest::newRow("line feed in a world") << "World\nabort" << true;
        // The NUL is appended as a QChar because a NUL inside a plain literal would end the string
        // there.
        QTest::newRow("NUL in a world") << QString("World") + QChar(0) << true;
    }
    void refusesControlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, useWorld);
        LogCapture log;
        QVERIFY(!MinecraftTarget::parse(text, useWorld));
        QVERIFY(log.contains("control character"));
    }
};

QUILL_TEST(MinecraftTargetTest)
#include "MinecraftTargetTest.moc"
