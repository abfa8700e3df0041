/*
 * Checks how INIFile reads, upgrades and writes settings files. Most tests put a file into a
 * temporary directory, load it into a fresh INIFile and compare the resulting map; the tests about
 * saving then look at the written file through iniOnDisk. Three kinds of input matter: plain lines
 * with no ConfigVersion, files marked 1.1 or 1.2, and files marked 1.3 or with another version.
 * The first two come out of a load as 1.3, with their values converted on the way. The directory
 * is shared by the whole run, while the INIFile objects belong to one test call.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "IniFixtures.h"
#include "TestRegistry.h"
#include "settings/INIFile.h"
#include "util/MainThreadCheck.h"

using IniFixtures::iniOnDisk;
using IniFixtures::writeBytes;
using IniFixtures::writeWithQSettings;

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", calling it once per row of that table. QFETCH looks a column up by the variable's name
// and type, so renaming or retyping one side means changing the other too.
class INIFileTest : public QObject
{
    Q_OBJECT
    // These tests drive the helpers themselves, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    // Called before each test function and again before each data row. A failed check here keeps
    // that test from running, so the paths built from m_dir below can rely on an existing
    // directory.
    void init() { QVERIFY(m_dir.isValid()); }

    // No row has a ConfigVersion line, which is what sets this format apart from the later ones. A
    // value ends at the first unescaped number sign and is then trimmed: k=a\#b # c gives a#b.
    void oldLineFormat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");  // invalid: the key is not read
        QTest::newRow("quoted with semicolon") << QByteArray("k=\"a;b\"\n") << "k" << QVariant("a;b");
        QTest::newRow("quoted with comma") << QByteArray("k=\"a,b\"\n") << "k" << QVariant("a,b");
        // Quotes are taken off only around a value holding a semicolon or comma, so "a;b" loses
        // them and "ab" keeps them as part of the text.
        QTest::newRow("quoted plain keeps quotes") << QByteArray("k=\"ab\"\n") << "k" << QVariant("\"ab\"");
        QTest::newRow("escaped number sign and comment") << QByteArray("k=a\\#b # c\n") << "k" << QVariant("a#b");
        QTest::newRow("tab escape") << QByteArray("k=a\\tb\n") << "k" << QVariant("a\tb");
        QTest::newRow("line feed escape") << QByteArray("k=a\\nb\n") << "k" << QVariant("a\nb");
        QTest::newRow("double backslash") << QByteArray("k=a\\\\b\n") << "k" << QVariant("a\\b");
        // The text has no line feed at its end, so the backslash is the very last byte and has
        // nothing left to escape.
        QTest::newRow("trailing backslash dropped") << QByteArray("k=ab\\") << "k" << QVariant("ab");
        QTest::newRow("comment in first column") << QByteArray("#k=1\n") << "k" << QVariant();
        QTest::newRow("comment line without equals") << QByteArray("# just words\nk=2\n") << "k" << QVariant("2");
        QTest::newRow("blanks trimmed") << QByteArray("  k  =  v w  \n") << "k" << QVariant("v w");
        QTest::newRow("carriage returns") << QByteArray("a=1\r\nk=v\r\n") << "k" << QVariant("v");
        // Only the first equals sign separates key and value; k=a=b gives the key k and the value
        // a=b.
        QTest::newRow("equals in value") << QByteArray("k=a=b\n") << "k" << QVariant("a=b");
        QTest::newRow("empty value kept") << QByteArray("k=\n") << "k" << QVariant("");
        QTest::newRow("later line wins") << QByteArray("k=1\nk=2\n") << "k" << QVariant("2");
        QTest::newRow("line without equals skipped") << QByteArray("k\nj=1\n") << "k" << QVariant();
        // j stands under [Other] but is looked up as plain j. A reader that kept sections would
        // file it as Other/j and fail this row.
        QTest::newRow("section header skipped, no prefix")
            << QByteArray("[General]\nk=v\n[Other]\nj=w\n") << "j" << QVariant("w");
        QTest::newRow("utf-8 text") << QByteArray("k=\xc3\xa9t\xc3\xa9\n") << "k" << QVariant(QString::fromUtf8("été"));
        QTest::newRow("geometry bytes as utf-8 text")
            << QByteArray("MainWindowGeometry=AdnQyw==\n") << "MainWindowGeometry" << QVariant("AdnQyw==");
        // Key-specific conversion applies to this format too: the bare text a becomes a JSON array
        // with one element.
        QTest::newRow("linked instances as json")
            << QByteArray("linkedInstances=a\n") << "linkedInstances" << QVariant("[\"a\"]");
    }
    void oldLineFormat()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const QString path = m_dir.filePath("old.cfg");
        QVERIFY(writeBytes(path, text));
        INIFile ini;
        QVERIFY(ini.loadFile(path));
        // Presence is checked apart from the value because an absent key and an empty one both
        // give an empty string. For k= the key must exist; for #k=1 it must not.
        QCOMPARE(ini.contains(key), expected.isValid());
        if (expected.isValid())
            QCOMPARE(ini.value(key).toString(), expected.toString());
        // The load itself puts the version into the map, although the text never mentions it.
        QCOMPARE(ini.value("ConfigVersion"), QVariant("1.3"));
    }

    // Qt's writer drops a line without a key on the next save, so it is not loaded as a setting either.
    void emptyKeysAreSkippedWithAWarning_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("old line format") << QByteArray(" = lost\nk=kept\n");
        QTest::newRow("current format") << QByteArray("[General]\nConfigVersion=1.3\n=lost\nk=kept\n");
    }
    void emptyKeysAreSkippedWithAWarning()
    {
        QFETCH(QByteArray, text);
        const QString path = m_dir.filePath("keyless.cfg");
        QVERIFY(writeBytes(path, text));
        INIFile ini;
        // Must be registered before the load that prints the warning. Qt Test also fails the test
        // if the message never comes, so this line proves the warning as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipping a line without a key in INI file"));
        QVERIFY(ini.loadFile(path));
        QVERIFY(!ini.contains(QString()));
        QCOMPARE(ini.value("k").toString(), QString("kept"));
        // The two entries are k and ConfigVersion; in the old format row the load adds the latter.
        // A third entry would mean the keyless line got in under some other key.
        QCOMPARE(ini.size(), 2);
    }

    // Covers the whole upgrade: load old lines, save over the same path, then inspect the file.
    // The trailing comment after inst is not part of the value and so is gone after the save, and
    // the quotes around -Da=b;c are not written back.
    void oldLineFormatIsSavedInTheCurrentFormat()
    {
        const QString path = m_dir.filePath("old.cfg");
        QVERIFY(writeBytes(path, "InstanceDir=inst # where\nJvmArgs=\"-Da=b;c\"\n"));
        INIFile ini;
        QVERIFY(ini.loadFile(path));
        QVERIFY(ini.saveFile(path));
        const QVariantMap onDisk = iniOnDisk(path);
        QCOMPARE(onDisk.value("ConfigVersion").toString(), QString("1.3"));
        QCOMPARE(onDisk.value("InstanceDir").toString(), QString("inst"));
        QCOMPARE(onDisk.value("JvmArgs").toString(), QString("-Da=b;c"));
    }

    // The quotes in the stored column are characters of the value. Only version 1.1 still needs
    // the unquoting step, and there the old rule holds: "a;b" is unquoted, "ab" is not. From 1.2
    // on, quotes are real content and must survive.
    void versionedFiles_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("versionAfter");
        QTest::newRow("1.1 unquotes special values") << "1.1"
                                                     << "\"a;b\""
                                                     << "a;b"
                                                     << "1.3";
        QTest::newRow("1.1 keeps plain quotes") << "1.1"
                                                << "\"ab\""
                                                << "\"ab\""
                                                << "1.3";
        QTest::newRow("1.2 keeps quotes") << "1.2"
                                          << "\"a;b\""
                                          << "\"a;b\""
                                          << "1.3";
        QTest::newRow("1.3 as read") << "1.3"
                                     << "\"a;b\""
                                     << "\"a;b\""
                                     << "1.3";
        QTest::newRow("newer version kept") << "1.4"
                                            << "x"
                                            << "x"
                                            << "1.4";
        // 1.2b must not be taken for 1.2: it is neither upgraded nor replaced by 1.3.
        QTest::newRow("version compared case-sensitively") << "1.2b"
                                                           << "x"
                                                           << "x"
                                                           << "1.2b";
    }
    void versionedFiles()
    {
        QFETCH(QString, version);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, versionAfter);
        const QString path = m_dir.filePath("versioned.cfg");
        writeWithQSettings(path, {{"ConfigVersion", version}, {"JvmArgs", stored}});
        INIFile ini;
        QVERIFY(ini.loadFile(path));
        QCOMPARE(ini.value("JvmArgs").toString(), expected);
        QCOMPARE(ini.value("ConfigVersion").toString(), versionAfter);

        // Saving must not relabel the file: a version of 1.4 goes back to disk as 1.4, while one
        // loaded as 1.1 is written as 1.3.
        QVERIFY(ini.saveFile(path));
        QCOMPARE(iniOnDisk(path).value("ConfigVersion").toString(), versionAfter);
    }

    // Which conversion applies depends on the key. Bytes 01 02 ff split into the six-bit groups 0,
    // 16, 11 and 63, which base64 spells AQL/.
    void olderValuesBecomeText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wide bar bytes as base64")
            << "WideBarVisibility_instanceToolBar" << QVariant(QByteArray("\x01\x02\xff", 3)) << "AQL/";
        QTest::newRow("page columns as base64")
            << "UI/ModFolderPage_Page/Columns" << QVariant(QByteArray("ab")) << "YWI=";
        // These bytes are base64 text already, so they are only turned into a string; encoding
        // them again would give a different value.
        QTest::newRow("geometry bytes as text")
            << "MainWindowGeometry" << QVariant(QByteArray("AdnQywADAAA=")) << "AdnQywADAAA=";
        QTest::newRow("linked instances as json array")
            << "linkedInstances" << QVariant(QStringList{"one", "two"}) << "[\"one\",\"two\"]";
        // The expected text is compared character by character, so it relies on compact JSON and
        // on the map's sorted key order, A before B.
        QTest::newRow("environment as json object")
            << "Env" << QVariant(QVariantMap{{"A", "1"}, {"B", "x y"}}) << "{\"A\":\"1\",\"B\":\"x y\"}";
        QTest::newRow("other keys unchanged") << "WideBar_other" << QVariant(QString("plain")) << "plain";
    }
    void olderValuesBecomeText()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath("v12.cfg");
        writeWithQSettings(path, {{"ConfigVersion", "1.2"}, {key, stored}});
        INIFile ini;
        QVERIFY(ini.loadFile(path));
        // The type is checked first because a byte array also converts with toString(), so the
        // geometry row would pass the text comparison without any conversion having happened.
        QCOMPARE(ini.value(key).typeId(), QMetaType::QString);
        QCOMPARE(ini.value(key).toString(), expected);
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // The explicit length of 8 is needed because the data starts with a zero byte, where a
        // plain C string would end.
        QTest::newRow("binary bytes") << "Blob" << QVariant(QByteArray("\x00\xff\x01\n=;#\"", 8));
        QTest::newRow("map") << "Map" << QVariant(QVariantMap{{"a", "1"}, {"b", QStringList{"x", "y"}}});
        // The empty last element must come back as well, leaving three elements and not two; the
        // comma and semicolon inside elements must not split them.
        QTest::newRow("list") << "List" << QVariant(QStringList{"a,b", "c;d", ""});
        QTest::newRow("special text") << "Text" << QVariant(QString::fromUtf8("a;b=c,\"d\" #e\\f\tg\nh ü"));
        QTest::newRow("leading and trailing blanks") << "Blanks" << QVariant(QString("  x  "));
        // Qt's INI format uses the part before the first slash as a section name, so the key has
        // to be put together again on load.
        QTest::newRow("key with slashes") << "UI/ModFolderPage_Page/Columns" << QVariant(QString("AAE="));
        QTest::newRow("empty text") << "Empty" << QVariant(QString(""));
        // Read as a byte order mark where it starts a value, unless written escaped.
        QTest::newRow("byte order mark first")
            << "Marked" << QVariant(QString(QChar(0xfeff)) + "t" + QChar(0xfeff) + "a");
        QTest::newRow("byte order mark in a list")
            << "MarkedList" << QVariant(QStringList{QString(QChar(0xfeff)) + "x", QString(QChar(0xfeff))});
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QString path = m_dir.filePath("roundtrip.cfg");
        INIFile out;
        out.set(key, value);
        QVERIFY(out.saveFile(path));
        INIFile in;
        QVERIFY(in.loadFile(path));
        // Compares whole variants, so the type has to survive too: Blob must return as a byte
        // array and not as a string with the same content.
        QCOMPARE(in.value(key), value);
    }

    void saveAddsTheCurrentVersionOnlyWhenMissing()
    {
        // Neither sub nor sub/dir exists yet, so the save has to create the folders on the way.
        const QString path = m_dir.filePath("sub/dir/new.cfg");
        INIFile ini;
        ini.set("A", "1");
        QVERIFY(ini.saveFile(path));
        // The save adds the version to the map in memory too, not just to the file, so the two
        // agree afterwards.
        QCOMPARE(ini.value("ConfigVersion"), QVariant("1.3"));
        QCOMPARE(iniOnDisk(path), (QVariantMap{{"A", "1"}, {"ConfigVersion", "1.3"}}));

        ini.set("ConfigVersion", "1.4");
        QVERIFY(ini.saveFile(path));
        QCOMPARE(iniOnDisk(path).value("ConfigVersion"), QVariant("1.4"));
    }

    // The INIFile never loads the existing file, so Stale is unknown to it. The save must replace
    // the content, not merge into it, or removed settings would come back.
    void saveWritesExactlyTheMap()
    {
        const QString path = m_dir.filePath("exact.cfg");
        writeWithQSettings(path, {{"ConfigVersion", "1.3"}, {"Stale", "x"}});
        INIFile ini;
        ini.set("Fresh", "y");
        QVERIFY(ini.saveFile(path));
        QCOMPARE(iniOnDisk(path), (QVariantMap{{"ConfigVersion", "1.3"}, {"Fresh", "y"}}));
    }

    // A key that is read apart from its normal form, as Qt reads it, is reached by no lookup; written, it would
    // land on the normal key and change what that key reads, so a save leaves it out.
    void keysReadApartFromTheirNormalFormAreNotWritten_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariantMap>("saved");
        QTest::newRow("beside its normal key") << QByteArray("[General]\nConfigVersion=1.3\n/a=1\na=2\n")
                                               << QVariantMap{{"ConfigVersion", "1.3"}, {"a", "2"}};
        QTest::newRow("without its normal key") << QByteArray("[General]\nConfigVersion=1.3\n/b=1\nc//d=2\nkept=3\n")
                                                << QVariantMap{{"ConfigVersion", "1.3"}, {"kept", "3"}};
    }
    void keysReadApartFromTheirNormalFormAreNotWritten()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVariantMap, saved);
        const QString path = m_dir.filePath("slashes.cfg");
        QVERIFY(writeBytes(path, text));
        INIFile ini;
        QVERIFY(ini.loadFile(path));
        QVERIFY(ini.saveFile(path));
        QCOMPARE(iniOnDisk(path), saved);
        INIFile reread;
        QVERIFY(reread.loadFile(path));
        // Lookups must give the same answer before and after the round trip. In the second row b
        // is unset in both; had /b been written, the reread map would give 1 for b.
        for (const QString key : {"a", "b", "c/d", "kept"})
            QCOMPARE(reread.get(key, "unset"), ini.get(key, "unset"));
    }

    void saveFailureIsReported()
    {
        // A regular file stands where the path needs a folder, so the save fails whatever
        // permissions the user running the test has.
        QVERIFY(writeBytes(m_dir.filePath("plainfile"), "x"));
        const QString path = m_dir.filePath("plainfile/settings.cfg");
        INIFile ini;
        ini.set("A", "1");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Exception: "));
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^An access error occurred while saving INI file \".*plainfile/"
                                                "settings.cfg\" \\(is the file read-only\\?\\)$"));
        QVERIFY(!ini.saveFile(path));
    }

    // The file wins for keys present in both, and keys found only in memory stay. A caller that
    // wants just the file's content has to start from an empty INIFile.
    void loadMergesIntoTheMap()
    {
        const QString path = m_dir.filePath("merge.cfg");
        writeWithQSettings(path, {{"ConfigVersion", "1.3"}, {"A", "file"}});
        INIFile ini;
        ini.set("A", "memory");
        ini.set("B", "memory");
        QVERIFY(ini.loadFile(path));
        QCOMPARE(ini.value("A"), QVariant("file"));
        QCOMPARE(ini.value("B"), QVariant("memory"));
    }

    void malformedFileFailsAndLeavesTheMap()
    {
        const QString path = m_dir.filePath("broken.cfg");
        // The section header lacks its closing bracket, which makes the file a format error
        // although the lines after it are well formed.
        QVERIFY(writeBytes(path, "[General\nConfigVersion=1.3\nA=1\n"));
        INIFile ini;
        ini.set("B", "keep");
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^A format error occurred while loading INI file \".*"
                                                "broken.cfg\" \\(is the file malformed or corrupted\\?\\)$"));
        QVERIFY(!ini.loadFile(path));
        // Neither A nor ConfigVersion may show up, so a load has to finish reading before it
        // touches the map.
        QCOMPARE(ini.keys(), QStringList{"B"});
    }

    // Failure is told by the return value, and the map stays empty: not even ConfigVersion is
    // added.
    void missingFileFails()
    {
        INIFile ini;
        QVERIFY(!ini.loadFile(m_dir.filePath("missing.cfg")));
        QVERIFY(ini.isEmpty());
    }

    void rewrittenFileIsReadAgain()
    {
        // Same size, written within the same moment: a reader that trusted size and time would miss it.
        const QString path = m_dir.filePath("again.cfg");
        QVERIFY(writeBytes(path, "[General]\nConfigVersion=1.3\nA=1\n"));
        INIFile first;
        QVERIFY(first.loadFile(path));
        // Taken after the first load and put back after the second write, so both versions of the
        // file carry the same time even if the clock moved on between them.
        const QDateTime stamp = QFileInfo(path).lastModified();
        QVERIFY(writeBytes(path, "[General]\nConfigVersion=1.3\nA=2\n"));
        QFile file(path);
        // ReadWrite opens the file without emptying it, whereas WriteOnly alone would truncate the
        // text just written. The file has to be open for setFileTime to work.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        INIFile second;
        QVERIFY(second.loadFile(path));
        QCOMPARE(second.value("A"), QVariant("2"));
    }

    // The argument's type picks the overload: a QByteArray is the content itself, a QString is a
    // path. The old line rules apply here as well, so " 10 # comment" is read as 10, and dots are
    // ordinary characters in a key.
    void loadFromMemory()
    {
        INIFile ini;
        QVERIFY(ini.loadFile(QByteArray("fmlbuild.mcversion=1.7.10\nforge.major.number = 10 # comment\n")));
        QCOMPARE(ini.get("fmlbuild.mcversion", {}), QVariant("1.7.10"));
        QCOMPARE(ini.get("forge.major.number", {}), QVariant("10"));
        QCOMPARE(ini.get("forge.minor.number", "none"), QVariant("none"));
    }

private:
    // One directory for all tests, removed with the object. Files stay behind between tests and
    // rows, so each test writes its input anew, and a test that needs a path to be absent must use
    // a name no other test creates, as missing.cfg and sub/dir are.
    QTemporaryDir m_dir;
};

QUILL_TEST(INIFileTest)
#include "INIFileTest.moc"
