/*
 * Pins down what the Json helpers return and the exact message of each JsonException they throw.
 * Failing calls go through thrownMessage, which turns the exception into text that QCOMPARE can
 * show. The slots move from single values to object members, whole documents, writers and the
 * conversions between settings text and lists or maps. Several of them send a value through toJson
 * and back, so reader and writer have to change together.
 */
#include <QTest>

#include "TestRegistry.h"
#include "util/Json.h"

namespace {
// Runs the callable and hands back the text of the JsonException it throws. Other exception types
// are not caught and leave the test slot.
template <typename F>
QString thrownMessage(F&& f)
{
    try {
        f();
    } catch (const Json::JsonException& e) {
        return QString::fromUtf8(e.what());
    }
    // The marker differs from each expected message, so a call that wrongly succeeds fails the
    // comparison with a readable text.
    return "<no exception>";
}
}  // namespace

class JsonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    // Each row holds a JSON fragment, the name of the reader to use on it and the full message
    // expected.
    void valueReaderMessages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("fraction as int") << "3.5" << "int" << "Value is not an integer";
        // The number is whole but far outside the range of int, and it gets the same message as a
        // fraction.
        QTest::newRow("huge number as int") << "1e30" << "int" << "Value is not an integer";
        // 2147483648 is one more than the largest int and the next row is one less than the
        // smallest; valueReaderResults checks that the two limits themselves are accepted.
        QTest::newRow("just above int") << "2147483648" << "int" << "Value is not an integer";
        QTest::newRow("just below int") << "-2147483649" << "int" << "Value is not an integer";
        // JSON has a single number type, so a wrong type is reported as "not a double", while a
        // number that does not fit is "not an integer".
        QTest::newRow("string as int") << "\"3\"" << "int" << "Value is not a double";
        QTest::newRow("number as bool") << "1" << "bool" << "Value is not a bool";
        QTest::newRow("number as string") << "1" << "string" << "Value is not a string";
        QTest::newRow("null as value") << "null" << "value" << "Value is null or undefined";
        // The reader is stricter than QUuid's own parser, which takes text without braces and in
        // upper case; both spellings are refused here.
        QTest::newRow("uuid without braces")
            << "\"01234567-89ab-cdef-0123-456789abcdef\"" << "uuid" << "Value is not a valid UUID";
        QTest::newRow("uuid upper case")
            << "\"{01234567-89AB-CDEF-0123-456789ABCDEF}\"" << "uuid" << "Value is not a valid UUID";
        QTest::newRow("bad url") << "\"http://exa mple.com/%zz\"" << "url" << "Value is not a correctly formatted URL";
        QTest::newRow("bad date") << "\"yesterday\"" << "datetime" << "Value is not a ISO formatted date/time value";
        // The doubled backslash leaves the escape for the JSON parser. U+0100 is the first
        // character past Latin-1, which ends at U+00FF.
        QTest::newRow("non latin1 bytes") << "\"\\u0100ab\"" << "bytes" << "Value is not encodable as Latin1";
    }
    void valueReaderMessages()
    {
        QFETCH(QString, json);
        QFETCH(QString, type);
        QFETCH(QString, message);
        // The brackets make a bare fragment such as 3.5 or null a full document, since a JSON
        // document in Qt holds an array or an object. The value is then taken back out of the
        // array. A malformed fragment would arrive as an undefined value.
        const QJsonValue value = QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
        // A type name without a branch calls no reader and ends as "<no exception>", so a new row
        // may need a new branch.
        const QString got = thrownMessage([&] {
            if (type == "int")
                Json::requireIsType<int>(value);
            else if (type == "bool")
                Json::requireIsType<bool>(value);
            else if (type == "string")
                Json::requireIsType<QString>(value);
            else if (type == "value")
                Json::requireIsType<QJsonValue>(value);
            else if (type == "uuid")
                Json::requireIsType<QUuid>(value);
            else if (type == "url")
                Json::requireIsType<QUrl>(value);
            else if (type == "datetime")
                Json::requireIsType<QDateTime>(value);
            else if (type == "bytes")
                Json::requireIsType<QByteArray>(value);
        });
        QCOMPARE(got, message);
    }

    void valueReaderResults()
    {
        QCOMPARE(Json::requireIsType<int>(QJsonValue(3.0)), 3);
        QCOMPARE(Json::requireIsType<int>(QJsonValue(-7.0)), -7);
        QCOMPARE(Json::requireIsType<int>(QJsonValue(2147483647.0)), 2147483647);
        // 2147483648 does not fit an int, so writing the smallest int as one negated literal would
        // give a wider type, and QCOMPARE wants both sides to have the same type.
        QCOMPARE(Json::requireIsType<int>(QJsonValue(-2147483648.0)), -2147483647 - 1);
        // An empty text reads as an empty URL and does not raise the formatting error.
        QCOMPARE(Json::requireIsType<QUrl>(QJsonValue(QString())), QUrl());
        QCOMPARE(Json::requireIsType<QUrl>(QJsonValue("https://a.example/x")), QUrl("https://a.example/x"));
        const QUuid uuid = QUuid::createUuid();
        QCOMPARE(Json::requireIsType<QUuid>(Json::toJson(uuid)), uuid);
        // The bytes 0x01 and 0xff are not printable text; they survive because toJson writes bytes
        // as hex digits, as the writers slot shows.
        QCOMPARE(Json::requireIsType<QByteArray>(Json::toJson(QByteArray("\x01\xff", 2))), QByteArray("\x01\xff", 2));
        const QDateTime when(QDate(2026, 12, 17), QTime(6, 30), Qt::UTC);
        QCOMPARE(Json::requireIsType<QDateTime>(Json::toJson(when)), when);
    }

    void objectReaders()
    {
        const QJsonObject object{{"name", "x"}, {"count", 2}, {"list", QJsonArray{QJsonObject{{"a", 1}}}}};
        QCOMPARE(Json::requireIsType<QString>(object, "name"), QString("x"));
        QCOMPARE(Json::requireIsType<int>(object, "count"), 2);
        // Without a description from the caller, the quoted key stands in for it, which is why
        // 'missing' appears twice.
        QCOMPARE(thrownMessage([&] { Json::requireIsType<QString>(object, "missing"); }),
                 QString("'missing's parent does not contain 'missing'"));
        QCOMPARE(thrownMessage([&] { Json::requireIsType<QString>(object, "count"); }),
                 QString("'count' is not a string"));
        // Every __placeholder__ in the caller's description is replaced by the quoted key, not
        // just the first.
        QCOMPARE(thrownMessage([&] { Json::requireIsType<bool>(object, "name", "__placeholder__ of __placeholder__"); }),
                 QString("'name' of 'name' is not a bool"));
        QCOMPARE(Json::requireIsArrayOf<QJsonObject>(object, "list").size(), 1);
        // A member that is present but not an array gives an empty list, while an absent member
        // throws.
        QCOMPARE(Json::requireIsArrayOf<QJsonObject>(object, "name").size(), 0);
        QCOMPARE(thrownMessage([&] { Json::requireIsArrayOf<QJsonObject>(object, "nope"); }),
                 QString("'nope's parent does not contain 'nope'"));
        // A wrong element is reported under the default name "Document"; the key "list" does not
        // appear in the message.
        const QJsonObject bad{{"list", QJsonArray{1}}};
        QCOMPARE(thrownMessage([&] { Json::requireIsArrayOf<QJsonObject>(bad, "list"); }),
                 QString("Document is not an object"));
    }

    void documents()
    {
        // The leading "qbjs" tag gets a message of its own instead of a parse error.
        QCOMPARE(thrownMessage([] { Json::requireDocument(QByteArray("qbjs{}")); }),
                 QString("Document: Invalid JSON. Binary JSON unsupported"));
        QVERIFY(thrownMessage([] { Json::requireDocument(QByteArray()); })
                    .startsWith("Document: Error parsing JSON: "));
        // Three bytes are too short for the tag, so this input goes on to the parser. Only the
        // start of the message is compared because the rest is the parser's own wording.
        QVERIFY(thrownMessage([] { Json::requireDocument(QByteArray("qbj"), "Index"); })
                    .startsWith("Index: Error parsing JSON: "));
        QCOMPARE(thrownMessage([] { Json::requireObject(QJsonDocument(QJsonArray()), "Index"); }),
                 QString("Index is not an object"));
        QCOMPARE(thrownMessage([] { Json::requireArray(QJsonDocument(QJsonObject())); }),
                 QString("Document is not an array"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(Json::requireIsArrayOf<QString>(QJsonDocument(QJsonArray{"a", "b"})), (QStringList{"a", "b"}));
        QCOMPARE(thrownMessage([] { Json::requireIsArrayOf<QString>(QJsonDocument(QJsonArray{"a", 1})); }),
                 QString("Document is not a string"));
    }

    void parseUntilGarbage()
    {
        QJsonParseError error;
        QString rest;
        // The text after the closing brace is not an error: the document before it is returned and
        // the tail goes to the last argument.
        const QJsonDocument doc = Json::parseUntilGarbage("{\"a\":1}trailing text", &error, &rest);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value("a").toInt(), 1);
        QCOMPARE(rest, QString("trailing text"));

        // When nothing follows the document, the tail argument is not written, not even cleared,
        // so a caller has to give it a sensible value beforehand.
        QString untouched = "same";
        Json::parseUntilGarbage("{\"a\":1}", &error, &untouched);
        QCOMPARE(untouched, QString("same"));
    }

    void writers()
    {
        QJsonObject object{{"keep", "old"}};
        // A null string writes nothing, so the value already stored under the key stays.
        Json::writeString(object, "keep", QString());
        QCOMPARE(object.value("keep").toString(), QString("old"));
        Json::writeString(object, "new", "v");
        QCOMPARE(object.value("new").toString(), QString("v"));
        // An empty list adds no key at all, so readers have to treat a missing list as an empty
        // one.
        Json::writeStringList(object, "empty", {});
        QVERIFY(!object.contains("empty"));
        Json::writeStringList(object, "list", {"a", "b"});
        // QJsonObject keeps its keys sorted, so "list" comes before "new" although it was added
        // later. The text is compact, without spaces or line breaks.
        QCOMPARE(Json::toText(object), QByteArray(R"({"keep":"old","list":["a","b"],"new":"v"})"));
        QCOMPARE(Json::toJson(QByteArray("\xAB\x01", 2)).toString(), QString("ab01"));
        QCOMPARE(Json::toJson(QUrl("https://h.example/a b")).toString(), QString("https://h.example/a%20b"));
    }

    void textSettingConversions()
    {
        QCOMPARE(Json::toStringList(R"(["a","b"])"), (QStringList{"a", "b"}));
        // One element that is not a string empties the whole result; "a" and "b" are not kept on
        // their own.
        QVERIFY(Json::toStringList(R"(["a",1,"b"])").isEmpty());
        QVERIFY(Json::toStringList("not json").isEmpty());
        QVERIFY(Json::toStringList(R"({"a":1})").isEmpty());
        QCOMPARE(Json::fromStringList({"x", "y z"}), QString(R"(["x","y z"])"));
        QCOMPARE(Json::toMap(R"({"a":1})").value("a").toInt(), 1);
        // Valid JSON of the wrong shape gives an empty map, just as an object gives an empty
        // string list above.
        QVERIFY(Json::toMap("[1]").isEmpty());
        const QVariantMap map{{"k", "v"}};
        QCOMPARE(Json::toMap(Json::fromMap(map)), map);
    }
};

QUILL_TEST(JsonTest)
#include "JsonTest.moc"
