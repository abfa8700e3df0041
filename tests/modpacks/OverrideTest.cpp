#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "TestRegistry.h"
#include "modpacks/Override.h"
#include "util/MainThreadCheck.h"

// The lists of files a pack's override folder placed, written at install and read back at update.
class OverrideTest : public QObject
{
    Q_OBJECT
    // These tests call work the launcher runs on the pool directly, on the main thread.
    const MainThreadCheck::AllowedHere m_allowedHere;

private Q_SLOTS:
    void theListNamesEveryVisibleFileOnce()
    {
        QTemporaryDir dir;
        const QString overrides = dir.filePath("overrides");
        writeFile(overrides + "/config/a.cfg", "a");
        writeFile(overrides + "/config/deep/b.cfg", "b");
        writeFile(overrides + "/.hidden/c.cfg", "c");
        writeFile(overrides + "/.d.cfg", "d");
        QVERIFY(QDir().mkpath(overrides + "/empty"));
        const QString outside = dir.filePath("outside");
        writeFile(outside + "/e.cfg", "e");
        QVERIFY(QFile::link(outside, overrides + "/linked"));
        const QString index = dir.filePath("mrpack");
        writeFile(index + "/overrides.txt", "stale/entry\nmore\n");

        QVERIFY(Override::createOverrides("overrides", index, overrides));
        QStringList lines = QString::fromUtf8(readFile(index + "/overrides.txt")).split('\n');
        QCOMPARE(lines.takeLast(), QString());
        lines.sort();
        QCOMPARE(lines, (QStringList{"config/a.cfg", "config/deep/b.cfg"}));
        QCOMPARE(Override::readOverrides("overrides", index).size(), 3);
    }

    // An update removes by this list, so one that is not on disk must fail the install, not pass unsaid. The
    // index folder is a file: file modes would not stop a test run as root.
    void aListThatCannotBeWrittenIsReported()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("overrides/config/a.cfg"), "a");
        writeFile(dir.filePath("plain"), "not a folder");
        QVERIFY(!Override::createOverrides("overrides", dir.filePath("plain"), dir.filePath("overrides")));
        QCOMPARE(readFile(dir.filePath("plain")), QByteArray("not a folder"));
    }

    void readingTakesTheLinesAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("line feeds") << QByteArray("a\nb/c\n") << QStringList{"a", "b/c", ""};
        QTest::newRow("carriage returns") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b", ""};
        QTest::newRow("an empty list") << QByteArray() << QStringList{""};
        QTest::newRow("a path leaving the folder stays for the caller to refuse")
            << QByteArray("../canary\n") << QStringList{"../canary", ""};
    }
    void readingTakesTheLinesAsTheyAre()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        writeFile(dir.filePath("flame/overrides.txt"), content);
        QCOMPARE(Override::readOverrides("overrides", dir.filePath("flame")), entries);
    }

    // A list beyond the bound is refused whole: a part of it would leave the rest of the old files in place.
    void aListBeyondTheBoundIsRefusedAndSaysWhy()
    {
        QTemporaryDir dir;
        QFile list(dir.filePath("flame/overrides.txt"));
        QVERIFY(QDir().mkpath(dir.filePath("flame")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        QVERIFY(list.write("config/a.cfg\n") > 0);
        QVERIFY(list.resize(Override::maxListBytes + 1));
        list.close();
        QString error;
        QCOMPARE(Override::readOverrides("overrides", dir.filePath("flame"), &error), QStringList());
        QVERIFY2(error.contains("is larger than"), qPrintable(error));

        QVERIFY(list.open(QIODevice::ReadWrite));
        QVERIFY(list.resize(Override::maxListBytes));
        list.close();
        error.clear();
        QCOMPARE(Override::readOverrides("overrides", dir.filePath("flame"), &error).first(), QString("config/a.cfg"));
        QVERIFY(error.isEmpty());
    }

    void aMissingListIsEmpty()
    {
        QTemporaryDir dir;
        QCOMPARE(Override::readOverrides("client-overrides", dir.filePath("nowhere")), QStringList());
    }
};

QUILL_TEST(OverrideTest)
#include "OverrideTest.moc"
