/*
 * Checks INIWriter against Qt itself: the same map is written by INIWriter and by QSettings, and
 * the two texts must match byte for byte. The result is then read by INIReader and by Qt's reader,
 * which must agree as well. The data rows cover values and keys that need quoting, escaping or a
 * type tag, and further tests cover the order of sections and keys that come to nothing.
 */
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include "IniFixtures.h"
#include "TestRegistry.h"
#include "settings/INIReader.h"
#include "settings/INIWriter.h"

using IniFixtures::qtReading;
using IniFixtures::readBytes;
using IniFixtures::writeWithQSettings;

namespace {
// The text Qt's own INI writer makes of the map, as earlier versions saved their settings.
QByteArray writtenByQt(const QVariantMap& values)
{
    // A new directory for each call gives QSettings a path it has not seen, so nothing it caches
    // per file name can leak in. The bytes are read before dir goes out of scope and deletes the
    // file.
    QTemporaryDir dir;
    const QString path = dir.filePath("qt.cfg");
    writeWithQSettings(path, values);
    return readBytes(path);
}
}  // namespace

class INIWriterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesAreWrittenAsQtWritesThem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("plain text") << "Name" << QVariant("My pack");
        // An unquoted semicolon starts a comment in Qt's INI format, so this value has to be
        // written in quotes.
        QTest::newRow("semicolon") << "JvmArgs" << QVariant("-Da=b;c");
        QTest::newRow("equals") << "K" << QVariant("a=b");
        // An unquoted comma separates list items, so without quotes this text would be read back
        // as a list of two.
        QTest::newRow("comma") << "K" << QVariant("a,b");
        QTest::newRow("number sign") << "K" << QVariant("#not a comment");
        QTest::newRow("double quotes") << "K" << QVariant("say \"hi\"");
        QTest::newRow("backslashes") << "K" << QVariant("C:\\Games\\mc");
        QTest::newRow("line breaks and tab") << "K" << QVariant("one\ntwo\r\nthree\tfour");
        // The literal is split because a C++ hex escape takes in all hex digits that follow it:
        // the b after \x01 would become part of the escape.
        QTest::newRow("control characters") << "K"
                                            << QVariant(QString("a\x01"
                                                                "b\x1f"
                                                                "c\x7f"));
        // The file format has the same problem: an a written plainly after the escape for
        // character 1 would be read as part of it, so the writer must escape that letter too.
        QTest::newRow("hex digit after an escape") << "K"
                                                   << QVariant(QString("\x01"
                                                                       "abc9"));
        // Joined from pieces because a plain literal would end at the nul character.
        QTest::newRow("nul character") << "K" << QVariant(QString("a") + QChar(0) + "b");
        QTest::newRow("leading and trailing blanks") << "K" << QVariant("  padded  ");
        QTest::newRow("unicode") << "K" << QVariant(QString::fromUtf8("été ✓ 𝄞 日本"));
        // Qt marks typed values with a leading at sign, so text that begins with one is written
        // with the sign doubled.
        QTest::newRow("at sign first") << "K" << QVariant("@ByteArray(not bytes)");
        QTest::newRow("empty text") << "K" << QVariant(QString(""));
        QTest::newRow("int") << "MaxMemAlloc" << QVariant(4096);
        QTest::newRow("negative") << "K" << QVariant(-12);
        QTest::newRow("large number") << "K" << QVariant(qint64(1) << 40);
        QTest::newRow("double") << "K" << QVariant(0.1);
        QTest::newRow("large double") << "K" << QVariant(1e21);
        QTest::newRow("bool true") << "ShowConsole" << QVariant(true);
        QTest::newRow("bool false") << "K" << QVariant(false);
        QTest::newRow("string list") << "K" << QVariant(QStringList{"a", "b c"});
        QTest::newRow("string list with specials") << "K" << QVariant(QStringList{"a,b", "c;d", "", " e"});
        // Qt writes a list of one text like the text itself, so it is read back as text and not as
        // a list.
        QTest::newRow("one-item string list") << "K" << QVariant(QStringList{"only"});
        QTest::newRow("empty string list") << "K" << QVariant(QStringList{});
        QTest::newRow("list items with at sign") << "K" << QVariant(QStringList{"@x", "y"});
        QTest::newRow("variant list") << "K" << QVariant(QVariantList{1, "two", true});
        QTest::newRow("one-item variant list") << "K" << QVariant(QVariantList{3});
        // The length is passed because the bytes begin with a nul, where a plain C string would
        // end.
        QTest::newRow("binary bytes") << "K" << QVariant(QByteArray("\x00\xff\x01\n=;#\"\\9", 11));
        QTest::newRow("base64 bytes") << "MainWindowGeometry" << QVariant(QByteArray("AdnQywADAAA="));
        QTest::newRow("map") << "Env" << QVariant(QVariantMap{{"A", "1"}, {"B", QStringList{"x", "y"}}});
        QTest::newRow("size") << "K" << QVariant(QSize(800, 600));
        QTest::newRow("rect") << "K" << QVariant(QRect(1, -2, 30, 40));
        QTest::newRow("point") << "K" << QVariant(QPoint(-5, 7));
        QTest::newRow("date and time") << "K" << QVariant(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        QTest::newRow("invalid") << "K" << QVariant();
        // The part before the first slash becomes the section, UI, and the remaining slash is
        // written as a backslash within the key.
        QTest::newRow("key with groups") << "UI/ModFolderPage_Page/Columns" << QVariant("AAE=");
        // Keys without a group are stored under [General], so a group that really has this name
        // needs a different header, [%General].
        QTest::newRow("key in a group named General") << "General/Thing" << QVariant("x");
        QTest::newRow("key named general") << "general" << QVariant("x");
        // Signs with a meaning in the file are percent-encoded in keys, which gives
        // a%20b%3Dc%3Bd%25e.
        QTest::newRow("key with blanks and signs") << "a b=c;d%e" << QVariant("x");
        QTest::newRow("unicode key") << QString::fromUtf8("Größe/日本") << QVariant("x");
        // Leading, trailing and doubled slashes are dropped, so this is the same key as
        // lead/double.
        QTest::newRow("stray slashes in key") << "/lead//double/" << QVariant("x");
        QTest::newRow("backslash in key") << "a\\b" << QVariant("x");
    }
    // Byte for byte what Qt wrote, so a file of either reads the same to both readers.
    void valuesAreWrittenAsQtWritesThem()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QVariantMap values{{key, value}};
        const QByteArray ours = INIWriter::write(values);
        QCOMPARE(ours, writtenByQt(values));
        const std::optional<QVariantMap> read = INIReader::read(ours);
        QVERIFY(read);
        // The comparison is with Qt's reading and not with the original map, because plain values
        // lose their type in the file: 4096 comes back as the text 4096.
        QCOMPARE(*read, *qtReading(ours));
    }

    // Sections in name order after the general one, and keys in name order within each.
    void settingsFileLayoutMatchesQt()
    {
        // B is both a key of the general section and the name of a section of its own. QVariantMap
        // sorts by key, so the order of the entries here has no influence.
        const QVariantMap values{
            {"ConfigVersion", "1.3"},
            {"InstanceDir", "instances"},
            {"UI/ModFolderPage_Page/Columns", "AAE="},
            {"UI/Alpha", "1"},
            {"Zeta/Key", "z"},
            {"Alpha/Key", "a"},
            {"WideBarVisibility_instanceToolBar", "AQL/"},
            {"linkedInstances", "[\"one\",\"two\"]"},
            {"JvmArgs", "-Xss1M -Da=b;c"},
            {"MaxMemAlloc", 4096},
            {"ShowConsole", false},
            {"B/b/c", "deep"},
            {"B", "plain"},
        };
        const QByteArray ours = INIWriter::write(values);
        QCOMPARE(ours, writtenByQt(values));
        // Fixes the beginning as literal text, independently of what QSettings produces.
        QVERIFY(ours.startsWith("[General]\nB=plain\nConfigVersion=1.3\n"));
    }

    // A key of nothing but slashes is empty once they are dropped. Such entries are left out, and
    // no section header is written for them either.
    void emptyMapAndEmptyKeysWriteNothing()
    {
        QCOMPARE(INIWriter::write({}), QByteArray());
        QCOMPARE(INIWriter::write({{"", "lost"}, {"/", "lost"}}), QByteArray());
    }
};

QUILL_TEST(INIWriterTest)
#include "INIWriterTest.moc"
