/*
 * Turns small JSON entries into metadata records through Java::parseJavaMeta and checks the
 * fields, the defaults, the error texts and the order between records. Two helpers feed the tests:
 * one builds a record from a name, a version object and an optional release time, the other turns
 * a thrown Json::JsonException into its cause text. Qt Test fills a data-driven slot from the slot
 * of the same name ending in _data. The slots share no state and can run in any order.
 */
#include <QJsonArray>
#include <QTest>

#include "TestRegistry.h"
#include "util/Json.h"
#include "versionfiles/JavaMetadata.h"

namespace {
// Without a release time the key is left out altogether, so the record's time stays invalid
// instead of being read from an empty text. The ordering test relies on that for its undated
// record.
Java::MetadataPtr runtime(const QString& name, const QJsonObject& version, const QString& releaseTime = {})
{
    QJsonObject entry{{"name", name}, {"version", version}};
    if (!releaseTime.isEmpty())
        entry.insert("releaseTime", releaseTime);
    return Java::parseJavaMeta(entry);
}

// An empty result means no Json::JsonException was raised. An exception of another type is not
// caught here and leaves the helper.
QString thrownBy(const QJsonObject& entry)
{
    try {
        Java::parseJavaMeta(entry);
    } catch (const Json::JsonException& e) {
        return e.cause();
    }
    return {};
}
}  // namespace

// Makes the enum usable as a test column, since addColumn and QFETCH pass values through the meta
// type system. The macro belongs at global scope, before the first such use.
Q_DECLARE_METATYPE(Java::DownloadType)

// Runtime entries of the metadata server: what one entry becomes and how builds order.
class JavaMetadataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fullEntry()
    {
        const Java::MetadataPtr meta = Java::parseJavaMeta(QJsonObject{
            {"name", "java-runtime-gamma"},
            {"vendor", "mojang"},
            {"url", "https://meta.example.net/java/manifest.json"},
            {"releaseTime", "2023-01-10T12:00:00+00:00"},
            {"downloadType", "manifest"},
            {"packageType", "jre"},
            {"runtimeOS", "linux-x64"},
            {"checksum", QJsonObject{{"type", "sha1"}, {"hash", "abc123"}}},
            {"version", QJsonObject{{"name", "17.0.8"}, {"major", 17}, {"security", 8}}},
        });
        QCOMPARE(meta->name(), QString("java-runtime-gamma"));
        QCOMPARE(meta->typeString(), QString("mojang"));
        // The object's own name and its numbers agree here, so this can't tell which of them the
        // text comes from. versionText covers objects that hold numbers alone.
        QCOMPARE(meta->descriptor(), QString("17.0.8"));
        QCOMPARE(meta->downloadType, Java::DownloadType::Manifest);
        QCOMPARE(meta->runtimeOS, QString("linux-x64"));
        QCOMPARE(meta->checksumHash, QString("abc123"));
        QCOMPARE(meta->checksumAlgorithm(), std::optional(QCryptographicHash::Sha1));
        // QDateTime compares instants, so the +00:00 offset in the entry equals this UTC value.
        QCOMPARE(meta->releaseTime, QDateTime(QDate(2023, 1, 10), QTime(12, 0), Qt::UTC));
    }

    void emptyEntryTakesDefaults()
    {
        // Both values have the wrong JSON type. They count as absent and raise nothing, unlike a
        // wrong type where a nested object is expected.
        const Java::MetadataPtr meta = Java::parseJavaMeta(QJsonObject{{"name", 5}, {"downloadType", 1}});
        QVERIFY(meta->name().isEmpty());
        QVERIFY(!meta->releaseTime.isValid());
        QCOMPARE(meta->downloadType, Java::DownloadType::Unknown);
        QVERIFY(meta->checksumType.isEmpty());
        QVERIFY(!meta->version.parsed());
        QVERIFY(meta->descriptor().isEmpty());
        QCOMPARE(meta->runtimeOS, QString("unknown"));
        QVERIFY(!meta->checksumAlgorithm());
    }

    void versionText_data()
    {
        QTest::addColumn<QJsonObject>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("major only") << QJsonObject{{"major", 21}} << "21";
        // A missing minor is filled with zero when a later part follows: 17 and 8 give 17.0.8, not
        // 17.8.
        QTest::newRow("security without minor") << QJsonObject{{"major", 17}, {"security", 8}} << "17.0.8";
        QTest::newRow("old line") << QJsonObject{{"major", 8}, {"minor", 0}, {"security", 392}} << "8.0.392";
        QTest::newRow("build") << QJsonObject{{"major", 17}, {"security", 8}, {"build", 1}} << "17.0.8.1";
    }
    void versionText()
    {
        QFETCH(QJsonObject, version);
        QFETCH(QString, text);
        QCOMPARE(runtime("r", version)->descriptor(), text);
    }

    void malformedObjectsThrow_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("checksum text") << QJsonObject{{"checksum", "x"}} << "'checksum' is not an object";
        QTest::newRow("version number") << QJsonObject{{"version", 17}} << "'version' is not an object";
        // Both fields are malformed, so the message shows which one is looked at first.
        QTest::newRow("checksum is read first")
            << QJsonObject{{"version", 17}, {"checksum", QJsonArray()}} << "'checksum' is not an object";
        // An object without type and hash is accepted; the empty message stands for nothing
        // thrown.
        QTest::newRow("empty checksum object") << QJsonObject{{"checksum", QJsonObject()}} << "";
    }
    void malformedObjectsThrow()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, message);
        QCOMPARE(thrownBy(entry), message);
    }

    void downloadTypeIsCaseSensitive_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Java::DownloadType>("type");
        QTest::newRow("manifest") << "manifest" << Java::DownloadType::Manifest;
        QTest::newRow("archive") << "archive" << Java::DownloadType::Archive;
        QTest::newRow("capitals") << "ARCHIVE" << Java::DownloadType::Unknown;
        QTest::newRow("empty") << "" << Java::DownloadType::Unknown;
    }
    void downloadTypeIsCaseSensitive()
    {
        QFETCH(QString, text);
        QFETCH(Java::DownloadType, type);
        QCOMPARE(Java::parseDownloadType(text), type);
        // Known types turn back into the text they came from. Unknown is written as "unknown"
        // whatever was read, so ARCHIVE does not come back as itself.
        QCOMPARE(Java::downloadTypeToString(type), type == Java::DownloadType::Unknown ? QString("unknown") : text);
    }

    void ordering()
    {
        const QJsonObject v1708{{"major", 17}, {"security", 8}};
        const QJsonObject v17081{{"major", 17}, {"security", 8}, {"build", 1}};
        // A build number is a pre-release tag, so it sorts before the plain release.
        // Compared as const values: the typed comparisons, not the list's generic ones.
        const auto typed = [](const Java::MetadataPtr& runtime) -> const Java::Metadata& { return *runtime; };
        // The temporary pointers that typed dereferences last until the end of the full
        // expression, so both references hold for the comparison. Don't store such a reference
        // past the statement.
        QVERIFY(typed(runtime("a", v17081)) < typed(runtime("a", v1708)));
        QVERIFY(typed(runtime("a", v1708)) > typed(runtime("a", v17081)));

        // The versions are equal, so the release time decides. The names run the other way, b for
        // the earlier and a for the later, which shows that time is compared before name.
        const auto early = runtime("b", v1708, "2023-01-01T00:00:00Z");
        const auto late = runtime("a", v1708, "2023-06-01T00:00:00Z");
        const auto undated = runtime("z", v1708);
        QVERIFY(typed(early) < typed(late));
        // An invalid time sorts before a valid one, even though the name z would come after b.
        QVERIFY(typed(undated) < typed(early));

        // With equal versions and no times the name decides. Case aside, plain text order would
        // put runtime-10 first, because 1 sorts before 2.
        QVERIFY(typed(runtime("Runtime-2", v1708)) < typed(runtime("runtime-10", v1708)));
        QVERIFY(typed(runtime("x", v1708)) == typed(runtime("x", v1708)));
        QVERIFY(!(typed(runtime("x", v1708)) == typed(runtime("X", v1708))));

        // The static type BaseVersion selects the comparison that accepts the base class. It has
        // to agree with the typed order of the same two records.
        BaseVersion& asBase = *late;
        QVERIFY(early->operator<(asBase));
    }
};

QUILL_TEST(JavaMetadataTest)
#include "JavaMetadataTest.moc"
