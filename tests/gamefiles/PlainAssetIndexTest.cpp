/*
 * Compares PlainAssetIndex::read with Qt's general JSON parse. Texts in the plain form are read by
 * both, and each result is turned into a Reading so that the two can be compared directly. For all
 * other texts, valid or not, the plain reader must return an empty optional. A last test goes
 * through AssetsUtils and shows that a text refused in this way still loads.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "GameFilesFixture.h"
#include "TestRegistry.h"
#include "gamefiles/AssetsUtils.h"
#include "gamefiles/PlainAssetIndex.h"

namespace {
// Forty characters, the length of a SHA-1 written in hex.
const QByteArray g_hash = QByteArray(40, 'a');

// JSON written with single quotes, and H for an object hash.
QByteArray json(const char* text)
{
    // Every capital H in the text is replaced, also inside names, so a test text may use that
    // letter for nothing but the hash. For example {'hash':'H'} becomes "hash" followed by forty
    // times the letter a.
    return QByteArray(text).replace('\'', '"').replace("H", g_hash);
}

// An index in the terms both readers share, for comparing them.
struct Reading
{
    // Optional, so that a flag absent from the text differs from one written as false.
    std::optional<bool> isVirtual;
    std::optional<bool> mapToResources;
    // Name, hash and size. Lists compare by position, so both readers must also agree on the order
    // of the entries.
    QList<std::tuple<QString, QString, qint64>> entries;
    bool operator==(const Reading&) const = default;
};

Reading plainReading(const PlainAssetIndex::Index& index)
{
    Reading reading{index.isVirtual, index.mapToResources, {}};
    // Latin-1 decoding is enough because the plain reader refuses names beyond ASCII; the two
    // UTF-8 bytes of an accented letter would become two characters here.
    for (const PlainAssetIndex::Entry& entry : index.entries)
        reading.entries.append({QString::fromLatin1(entry.name), QString::fromLatin1(entry.hash), entry.size});
    return reading;
}

// What the general parse makes of a text whose values all have the plain form's types.
Reading generalReading(const QByteArray& text)
{
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    Reading reading;
    // contains is asked first because toBool gives false for an absent key as well, and the
    // optional must stay empty then.
    if (root.contains("virtual"))
        reading.isVirtual = root.value("virtual").toBool();
    if (root.contains("map_to_resources"))
        reading.mapToResources = root.value("map_to_resources").toBool();
    const QJsonObject objects = root.value("objects").toObject();
    // QJsonObject iterates in key order, not in the order of the text. The names b, B, a/c, a come
    // out as B, a, a/c, b, and the plain reader has to return them like that.
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        // An absent hash reads as an empty string and an absent size as -1, which can't be
        // confused with a real size of 0. The entry 'neither' thus becomes ("neither", "", -1).
        reading.entries.append(
            {it.key(), entry.value("hash").toString(), entry.contains("size") ? entry.value("size").toInteger() : -1});
    }
    return reading;
}
}  // namespace

// The plain reader answers only for texts whose reading it knows to match the general parse's; every other
// text is left to that parse.
class PlainAssetIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheGeneralParseDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("entries");
        QTest::newRow("compact") << json("{'objects':{'a/b.ogg':{'hash':'H','size':12}}}") << 1;
        QTest::newRow("indented, flags first")
            << json(
                   "{\r\n\t'virtual' : true,\n  'map_to_resources': false,\n  'objects': {\n    'x': {\n"
                   "      'size': 0,\n      'hash': 'H'\n    }\n  }\n}\n")
            << 1;
        QTest::newRow("names out of order")
            << json(
                   "{'objects':{'b':{'hash':'H','size':2},'B':{'hash':'H','size':3},'a/c':{'size':1,'hash':'H'},"
                   "'a':{'hash':'H','size':4}}}")
            << 4;
        // The lower-case h is not replaced, so this hash is a single letter: the plain reader does
        // not insist on forty characters.
        QTest::newRow("fields missing") << json(
                                               "{'objects':{'no size':{'hash':'h'},'no hash':{'size':5},'neither':{}}}")
                                        << 3;
        QTest::newRow("no objects") << json("{'map_to_resources':true}") << 0;
        QTest::newRow("empty objects") << json(" { 'objects' : { } } ") << 0;
        QTest::newRow("empty root") << json("{}") << 0;
        // Fifteen nines lie below 2^53, which is 9007199254740992, so a double holds this number
        // exactly.
        QTest::newRow("large size") << json("{'objects':{'a':{'hash':'H','size':999999999999999}}}") << 1;
        QTest::newRow("empty name") << json("{'objects':{'':{'hash':'H','size':1}}}") << 1;
    }
    void readsAsTheGeneralParseDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, entries);
        // Guards the row itself: a typing mistake in a text that should be valid JSON shows up
        // here and not as a difference between the readers.
        QVERIFY(!QJsonDocument::fromJson(text).isNull());
        const std::optional<PlainAssetIndex::Index> plain = PlainAssetIndex::read(text);
        QVERIFY(plain);
        // The count is checked on its own, because two readings that both lost their entries would
        // compare equal.
        QCOMPARE(plain->entries.size(), entries);
        QVERIFY(plainReading(*plain) == generalReading(text));
    }

    void leavesOtherTextsToTheGeneralParse_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Valid JSON, but beyond the plain form.
        QTest::newRow("escaped name") << json("{'objects':{'a\\u0062':{'hash':'H','size':1}}}");
        // The doubled backslash reaches the JSON as the escape \n, not as a raw line break, so the
        // text stays valid.
        QTest::newRow("escaped hash") << json("{'objects':{'a':{'hash':'a\\nb','size':1}}}");
        QTest::newRow("non-ASCII name") << json("{'objects':{'caf\xc3\xa9':{'hash':'H','size':1}}}");
        // A QJsonObject holds a name once, so a reader that simply appended entries would report
        // three where the general parse has two.
        QTest::newRow("name twice") << json("{'objects':{'a':{'size':1},'b':{},'a':{'size':2}}}");
        QTest::newRow("field twice") << json("{'objects':{'a':{'size':1,'size':2}}}");
        QTest::newRow("objects twice") << json("{'objects':{},'objects':{'a':{'hash':'H','size':1}}}");
        QTest::newRow("flag twice") << json("{'virtual':true,'virtual':false}");
        QTest::newRow("other root key") << json("{'objects':{},'unknown':'ignored'}");
        QTest::newRow("other field") << json("{'objects':{'a':{'hash':'H','size':1,'extra':1}}}");
        QTest::newRow("fractional size") << json("{'objects':{'a':{'size':1.5}}}");
        QTest::newRow("exponent size") << json("{'objects':{'a':{'size':1e3}}}");
        QTest::newRow("negative size") << json("{'objects':{'a':{'size':-1}}}");
        // Sixteen nines are above 2^53, where a double can no longer tell neighbouring integers
        // apart.
        QTest::newRow("size past exact") << json("{'objects':{'a':{'size':9999999999999999}}}");
        QTest::newRow("size as text") << json("{'objects':{'a':{'size':'12'}}}");
        QTest::newRow("hash as number") << json("{'objects':{'a':{'hash':12}}}");
        QTest::newRow("entry no object") << json("{'objects':{'a':'b'}}");
        QTest::newRow("objects no object") << json("{'objects':[]}");
        QTest::newRow("flag as number") << json("{'virtual':1}");
        QTest::newRow("flag null") << json("{'virtual':null}");
        QTest::newRow("byte order mark") << json("\xef\xbb\xbf{}");
        // No JSON at all.
        QTest::newRow("leading zero") << json("{'objects':{'a':{'size':012}}}");
        QTest::newRow("trailing comma") << json("{'objects':{'a':{'size':1},}}");
        QTest::newRow("text after") << json("{'objects':{}} {}");
        QTest::newRow("truncated") << json("{'objects':{'a':{'hash':'H','size':1}");
        QTest::newRow("misspelt literal") << json("{'virtual':truex}");
        // Here the tab is a raw byte inside the string, which JSON forbids; control characters
        // have to be escaped.
        QTest::newRow("control in name") << json("{'objects':{'a\tb':{'size':1}}}");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("array root") << json("[]");
    }
    void leavesOtherTextsToTheGeneralParse()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!PlainAssetIndex::read(text));
    }

    // A text left to the general parse still loads as before: here a name written with an escape.
    void loaderTakesWhatTheGeneralParseReads()
    {
        GameFilesFixture files;
        QVERIFY(files.isValid());
        const QByteArray text =
            json("{'objects':{'a\\u0062.txt':{'hash':'H','size':3},'c.txt':{'hash':'H','size':4}},'virtual':true}");
        // Makes sure that the text really is refused, as otherwise the load below would not
        // exercise the general parse.
        QVERIFY(!PlainAssetIndex::read(text));
        QVERIFY(GameFilesFixture::writeFile(files.path("assets/indexes/i.json"), text));
        AssetsIndex index;
        QVERIFY(AssetsUtils::loadAssetsIndexJson("i", "assets/indexes/i.json", index));
        QVERIFY(index.isVirtual);
        QCOMPARE(index.objects.keys(), QStringList({"ab.txt", "c.txt"}));
        QCOMPARE(index.objects.value("c.txt").size, 4);
    }
};

QUILL_TEST(PlainAssetIndexTest)
#include "PlainAssetIndexTest.moc"
