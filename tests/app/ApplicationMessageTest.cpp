/*
 * Pins the derivation of application ids and the JSON form of the messages, using literal ids and
 * bytes so that a change of either format fails here. Reading has two sides: a JSON object is
 * accepted even where its fields have the wrong type, while anything that is not an object must
 * throw a Json::JsonException. Both parsing tests take their rows from the slot of the same name
 * ending in _data, which Qt Test runs first.
 */
#include <QTest>

#include "TestRegistry.h"
#include "app/ApplicationId.h"
#include "app/ApplicationMessage.h"
#include "util/Json.h"

class ApplicationMessageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void idFromPathAndVersionIsStable()
    {
        // The literal holds the derivation fixed between builds; changing the version alone or the
        // path alone must give another id.
        const auto id = ApplicationId::fromPathAndVersion("/home/user/.local/share/QuillmereLauncher", "0.2.10");
        QCOMPARE(id.toString(), QString("vk4bd3f357c43e"));
        QVERIFY(id != ApplicationId::fromPathAndVersion("/home/user/.local/share/QuillmereLauncher", "0.2.11"));
        QVERIFY(id != ApplicationId::fromPathAndVersion("/home/other", "0.2.10"));
    }

    void otherIdFactories()
    {
        QCOMPARE(ApplicationId::fromCustomId("abc").toString(), QString("vkabc"));
        QCOMPARE(ApplicationId::fromRawString("abc").toString(), QString("abc"));
        const QString traditional = ApplicationId::fromTraditionalApp().toString();
        // Only the shape is checked. The letters after "vk" may be missing altogether, so "vk-0"
        // would match too.
        QVERIFY2(QRegularExpression("^vk[a-z]{0,6}-[0-9a-f]{1,4}$").match(traditional).hasMatch(),
                 qPrintable(traditional));
    }

    void serializesCompactSortedJson()
    {
        ApplicationMessage message;
        message.command = "launch";
        message.args.insert("id", "My Pack");
        message.args.insert("server", "example.org:25565");
        // Although command was set first, args comes first in the bytes: keys are sorted and no
        // spaces are written.
        QCOMPARE(message.serialize(),
                 QByteArray("{\"args\":{\"id\":\"My Pack\",\"server\":\"example.org:25565\"},\"command\":\"launch\"}"));
        ApplicationMessage empty;
        empty.command = "activate";
        QCOMPARE(empty.serialize(), QByteArray("{\"args\":{},\"command\":\"activate\"}"));
    }

    void parsesLeniently_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("argPairs");
        QTest::newRow("round trip") << QByteArray("{\"command\":\"import\",\"args\":{\"url\":\"file:///a.zip\"}}")
                                    << "import" << QStringList{"url=file:///a.zip"};
        // An args value that is not an object counts as no arguments, and the command is still
        // taken.
        QTest::newRow("args array") << QByteArray("{\"command\":\"x\",\"args\":[1,2]}") << "x" << QStringList{};
        // The key survives with empty text when its value is not a string, hence "n=" and not
        // "n=5".
        QTest::newRow("numeric arg") << QByteArray("{\"command\":\"x\",\"args\":{\"n\":5}}") << "x"
                                     << QStringList{"n="};
        QTest::newRow("command not text") << QByteArray("{\"command\":3,\"extra\":true}") << "" << QStringList{};
    }
    void parsesLeniently()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, command);
        QFETCH(QStringList, argPairs);
        ApplicationMessage message;
        // Shows that parse() replaces the old arguments and does not merge into them: no row
        // expects "stale=value", so a leftover would fail every row.
        message.args.insert("stale", "value");
        message.parse(input);
        QCOMPARE(message.command, command);
        QStringList pairs;
        for (auto it = message.args.cbegin(); it != message.args.cend(); ++it)
            pairs << it.key() + "=" + it.value();
        QCOMPARE(pairs, argPairs);
    }

    void malformedInputThrows_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("broken") << QByteArray("{\"command\":") << "ApplicationMessage: Error parsing JSON: ";
        QTest::newRow("array") << QByteArray("[]") << "ApplicationMessage is not an object";
        // These four letters open Qt's binary JSON, which is refused with a message of its own and
        // not reported as a parse error.
        QTest::newRow("binary") << QByteArray("qbjs....")
                                << "ApplicationMessage: Invalid JSON. Binary JSON unsupported";
    }
    void malformedInputThrows()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, messageStart);
        ApplicationMessage message;
        QString caught;
        try {
            message.parse(input);
        } catch (const Json::JsonException& e) {
            caught = e.cause();
        }
        // If parse() threw nothing, caught is still empty and fails this check as well. Only the
        // start is compared because the parser's own error text may follow it.
        QVERIFY2(caught.startsWith(messageStart), qPrintable(caught));
    }
};

QUILL_TEST(ApplicationMessageTest)
#include "ApplicationMessageTest.moc"
