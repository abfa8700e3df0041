/*
 * Feeds hand-built JSON objects to the metadata readers and checks what they store, skip or
 * refuse. The readers fill an index, a version list or a single version passed in by pointer, so
 * the tests build the target first and inspect it after the call. Refusals arrive as exceptions,
 * whose text a helper turns into a string, and several tests also check that a refused file leaves
 * its target unchanged. Format versions and requirement sets are tested in the writing direction
 * too.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "TestRegistry.h"
#include "meta/Index.h"
#include "meta/JsonFormat.h"
#include "meta/MetaContext.h"
#include "meta/ParseException.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "net/NetContext.h"
#include "util/Json.h"

namespace {
// An Undefined formatVersion leaves the key out altogether, which is how the "missing" row gets
// its file.
QJsonObject listFile(const QJsonValue& formatVersion, const QJsonArray& versions = {})
{
    QJsonObject obj{{"uid", "net.minecraft"}, {"versions", versions}};
    if (!formatVersion.isUndefined())
        obj.insert("formatVersion", formatVersion);
    return obj;
}

// Holds the two fields parseCommonVersion() insists on, version and releaseTime, plus a type;
// tests add or spoil fields from there.
QJsonObject versionEntry(const QString& id, const QString& time = "2020-01-01T00:00:00+00:00")
{
    return {{"version", id}, {"releaseTime", time}, {"type", "release"}};
}

// Returns the cause of the thrown Exception, or an empty string if the call returns normally.
// Exceptions of unrelated types pass through.
QString thrownBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.cause();
    }
    return {};
}
}  // namespace

// The metadata file format: format versions, the three file readers and requirement lists.
class MetaFormatTest : public QObject
{
    Q_OBJECT

    // What every entity of these tests belongs to; nothing here fetches.
    Net::Context m_net;
    // Built from m_net, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    Meta::Context m_context{m_net};

private Q_SLOTS:
    void formatVersion_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << QJsonValue(0) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("1.0") << QJsonValue(1.0) << true;
        // QJsonValue::toInt() gives its default for a number that is not whole, so 1.5 becomes 0,
        // which is an accepted version.
        QTest::newRow("1.5 reads as 0") << QJsonValue(1.5) << true;
        QTest::newRow("2") << QJsonValue(2) << false;
        QTest::newRow("-1") << QJsonValue(-1) << false;
        // A string is not converted to a number, even if it looks like one.
        QTest::newRow("string 1") << QJsonValue("1") << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void formatVersion()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);

        Meta::VersionList list("net.minecraft", m_context);
        const QJsonObject file = listFile(value, {versionEntry("1.0")});
        bool parseException = false;
        QString message;
        try {
            // Just ParseException counts as a refused format version here; another exception would
            // leave the test function instead of passing as a refusal.
            Meta::parseVersionList(file, &list);
        } catch (const Meta::ParseException& e) {
            parseException = true;
            message = e.cause();
        }
        QCOMPARE(!parseException, accepted);
        // The file holds one good entry, so a count of 0 shows that the version is checked before
        // entries reach the list.
        QCOMPARE(list.count(), accepted ? 1 : 0);
        if (!accepted)
            QCOMPARE(message, QString("Unknown format version!"));
    }

    void formatVersionWithoutRequirementAndSerialised()
    {
        // The flag decides what a missing key means: an initial release when the version is
        // optional, Invalid when it is required.
        QCOMPARE(Meta::parseFormatVersion(QJsonObject(), false), Meta::MetadataVersion::InitialRelease);
        QCOMPARE(Meta::parseFormatVersion(QJsonObject(), true), Meta::MetadataVersion::Invalid);

        QJsonObject obj;
        // Invalid is not written out, so a file never carries it as a number.
        Meta::serializeFormatVersion(obj, Meta::MetadataVersion::Invalid);
        QVERIFY(obj.isEmpty());
        Meta::serializeFormatVersion(obj, Meta::currentFormatVersion());
        // The default of -5 would show if the key were absent or no whole number, so 1 can come
        // only from a written value.
        QCOMPARE(obj.value("formatVersion").toInt(-5), 1);
    }

    void releaseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("utc") << "2019-04-23T14:52:44+00:00" << qint64(1556031164);
        // 16:52:44 at +02:00 is 14:52:44 UTC, so both rows give the same number of seconds.
        // Ignoring the offset would be 7200 seconds out.
        QTest::newRow("offset gives the same moment") << "2019-04-23T16:52:44+02:00" << qint64(1556031164);
        // A text that is no date gives 0 and no exception, whereas a missing releaseTime is
        // refused, as commonVersionFields() checks.
        QTest::newRow("unparsable") << "yesterday" << qint64(0);
    }
    void releaseTime()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        const Meta::Version::Ptr version = Meta::parseCommonVersion("x", versionEntry("1", text), m_context);
        QCOMPARE(version->rawTime(), seconds);
        QCOMPARE(version->time().toSecsSinceEpoch(), seconds);
    }

    void commonVersionFields()
    {
        QJsonObject obj = versionEntry("1.2");
        // Optional fields of the wrong type are passed over here: the number 5 leaves the type
        // empty, and the string "yes" does not make the version recommended.
        obj.insert("type", 5);
        obj.insert("recommended", "yes");
        obj.insert("volatile", true);
        obj.insert("sha256", "ABC");
        const Meta::Version::Ptr version = Meta::parseCommonVersion("pkg", obj, m_context);
        QCOMPARE(version->uid(), QString("pkg"));
        QCOMPARE(version->version(), QString("1.2"));
        QCOMPARE(version->type(), QString());
        QVERIFY(!version->isRecommended());
        QVERIFY(version->isVolatile());
        QCOMPARE(version->expectedSha256(), QString("ABC"));

        // The version id is reported before the release time.
        QVERIFY(thrownBy([this] { Meta::parseCommonVersion("pkg", QJsonObject(), m_context); }).contains("'version'"));
        QVERIFY(thrownBy([this] {
                    Meta::parseCommonVersion("pkg", QJsonObject{{"version", "1"}}, m_context);
                }).contains("'releaseTime'"));
        // Requirements are stricter than the optional fields above: an object where an array
        // belongs is an error.
        QVERIFY(!thrownBy([this] {
                     QJsonObject bad = versionEntry("1");
                     bad.insert("requires", QJsonObject());
                     Meta::parseCommonVersion("pkg", bad, m_context);
                 }).isEmpty());
    }

    void requirements()
    {
        // The set is ordered and unique by uid. "a" therefore comes first although it is listed
        // second, and the second "b" is dropped, so "equals" stays "1" and does not become "9".
        const QJsonObject obj{{"requires", QJsonArray{QJsonObject{{"uid", "b"}, {"equals", "1"}},
                                                      QJsonObject{{"uid", "a"}, {"suggests", "2"}},
                                                      QJsonObject{{"uid", "b"}, {"equals", "9"}}}}};
        Meta::RequireSet set;
        Meta::parseRequires(obj, &set, "requires");
        QCOMPARE(set.size(), size_t(2));
        QCOMPARE(set.begin()->uid, QString("a"));
        QCOMPARE(std::next(set.begin())->equals, QString("1"));

        QJsonObject out;
        Meta::serializeRequires(out, &set, "requires");
        const QJsonArray written = out.value("requires").toArray();
        QCOMPARE(written.size(), 2);
        // Empty fields are left out when writing: "a" has no "equals" key and "b" no "suggests"
        // key.
        QCOMPARE(written.at(0).toObject(), (QJsonObject{{"uid", "a"}, {"suggests", "2"}}));
        QCOMPARE(written.at(1).toObject(), (QJsonObject{{"uid", "b"}, {"equals", "1"}}));

        QJsonObject none;
        Meta::RequireSet empty;
        Meta::serializeRequires(none, &empty, "requires");
        // A null set is allowed and, like an empty one, adds no key to the object.
        Meta::serializeRequires(none, nullptr, "conflicts");
        QVERIFY(none.isEmpty());

        // Without the key the set is left as it was and not cleared, so the two entries from above
        // are still there.
        Meta::parseRequires(QJsonObject(), &set, "requires");
        QCOMPARE(set.size(), size_t(2));
        QVERIFY(!thrownBy([&] {
                     Meta::parseRequires(QJsonObject{{"requires", QJsonArray{"a"}}}, &set, "requires");
                 }).isEmpty());
    }

    void packageIndexMergesIntoKnownLists()
    {
        Meta::Index index(m_context);
        // get() creates a list for a uid the index does not know yet, so the index file below
        // meets an entry that already exists.
        const Meta::VersionList::Ptr placeholder = index.get("net.minecraft");
        placeholder->setSha256("old");
        placeholder->setName("Old name");

        // Created after get(), so the row that the placeholder added is not counted.
        QSignalSpy inserted(&index, &QAbstractItemModel::rowsInserted);
        Meta::parseIndex(
            QJsonObject{
                {"formatVersion", 1},
                {"packages", QJsonArray{QJsonObject{{"uid", "net.minecraft"}},
                                        QJsonObject{{"uid", "org.lwjgl"}, {"name", "LWJGL"}, {"sha256", "abc"}}}}},
            &index);
        // Merging updates the existing object and does not replace it, so pointers handed out
        // earlier stay in use by the index.
        QCOMPARE(index.get("net.minecraft"), placeholder);
        // The entry has neither name nor hash, and the two are treated differently: the missing
        // name clears the old one, while the missing hash leaves "old" in place.
        QCOMPARE(placeholder->name(), QString());
        QCOMPARE(placeholder->expectedSha256(), QString("old"));
        QCOMPARE(index.rowCount(), 2);
        // One insert signal for two packages: just org.lwjgl is new.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(index.get("org.lwjgl")->expectedSha256(), QString("abc"));
        QCOMPARE(index.get("org.lwjgl")->name(), QString("LWJGL"));
    }

    void unsafeNamesAreRefused()
    {
        Meta::Index index(m_context);
        // A bad uid costs its own entry and not the whole file. Names with a slash, a blank or two
        // dots in a row are skipped, even "a..b", and "good" is kept.
        Meta::parseIndex(
            QJsonObject{{"formatVersion", 1},
                        {"packages", QJsonArray{QJsonObject{{"uid", "../evil"}}, QJsonObject{{"uid", ".."}},
                                                QJsonObject{{"uid", "a b"}}, QJsonObject{{"uid", "a..b"}},
                                                QJsonObject{{"uid", "good"}}}}},
            &index);
        QCOMPARE(index.rowCount(), 1);
        // get() would create a list for an unknown uid, so the check has to ask hasUid().
        QVERIFY(index.hasUid("good"));

        Meta::VersionList list("good", m_context);
        // Version ids are filtered in the same way, while the single dot in "1.0" is allowed.
        Meta::parseVersionList(
            QJsonObject{{"formatVersion", 1},
                        {"uid", "good"},
                        {"versions", QJsonArray{versionEntry("a/b"), versionEntry(".."), versionEntry("1.0")}}},
            &list);
        QCOMPARE(list.count(), 1);
        QVERIFY(list.hasVersion("1.0"));

        Meta::VersionList other("x", m_context);
        QVERIFY(!thrownBy([&] {
                     QJsonObject file = listFile(1, {versionEntry("1")});
                     // Replaces the uid that listFile() set. A bad uid of the file itself cannot
                     // be skipped like an entry, so the whole file is refused and its valid
                     // version "1" is not added.
                     file.insert("uid", "..");
                     Meta::parseVersionList(file, &other);
                 }).isEmpty());
        QCOMPARE(other.count(), 0);

        Meta::Version version("good", "1.0", m_context);
        // A version file describes one version, so a bad id leaves nothing to keep and the reader
        // throws.
        QVERIFY(!thrownBy([&] {
                     QJsonObject file = versionEntry("..");
                     file.insert("formatVersion", 1);
                     file.insert("uid", "good");
                     Meta::parseVersion(file, &version);
                 }).isEmpty());
    }

    void versionFileLoadsAsVersionFile()
    {
        QJsonObject file = versionEntry("1.20.1");
        file.insert("formatVersion", 1);
        file.insert("uid", "net.minecraft");
        file.insert("name", "Minecraft");
        file.insert("order", -2);
        file.insert("mainClass", "x.Main");
        Meta::Version version("net.minecraft", "1.20.1", m_context);
        // Until a file is loaded the uid serves as the name.
        QCOMPARE(version.name(), QString("net.minecraft"));
        Meta::parseVersion(file, &version);

        // data() is set by the load; mainClass and order show that the full file was read, not
        // just the fields shared with list entries.
        QVERIFY(version.data());
        QCOMPARE(version.name(), QString("Minecraft"));
        QCOMPARE(version.data()->mainClass, QString("x.Main"));
        QCOMPARE(version.data()->order, -2);
        QCOMPARE(version.type(), QString("release"));
    }

    void versionFileTheReaderRefusesMergesNothing()
    {
        QJsonObject file = versionEntry("1.20.1");
        file.insert("formatVersion", 1);
        file.insert("uid", "net.minecraft");
        file.insert("volatile", "yes");
        Meta::Version version("net.minecraft", "1.20.1", m_context);
        // A single version file is stricter about "volatile" than parseCommonVersion() is about
        // "recommended": the wrong type throws, and the message names the field.
        QCOMPARE(thrownBy([&] { Meta::parseVersion(file, &version); }), QString("'volatile' is not a bool"));
        // The version, name and uid in the file are all good, yet nothing of it may be stored once
        // the reader has refused it.
        QVERIFY(!version.data());
    }
};

QUILL_TEST(MetaFormatTest)
#include "MetaFormatTest.moc"
