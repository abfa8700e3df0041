#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "DiskQueuesSettled.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "filesystem/StagedFile.h"
#include "modpacks/legacyftb/LegacyFTBPrivatePackManager.h"
#include "tasks/DurableWrites.h"
#include "tasks/SerialPoolQueue.h"

namespace {
QStringList sortedCodes(const LegacyFTB::PrivatePackManager& store)
{
    QStringList codes = store.codes();
    codes.sort();
    return codes;
}

// The file once the writes asked for have landed.
QByteArray landed(const QString& path)
{
    if (!DurableWrites::waitForAll(10000) || !diskQueuesSettled())
        return "<still being written>";
    return readFile(path);
}

// Reads the file on the pool and waits for the codes to be taken in.
bool loadAndWait(LegacyFTB::PrivatePackManager& store)
{
    bool loaded = false;
    store.load([&loaded] { loaded = true; });
    return QTest::qWaitFor([&loaded] { return loaded; }, 5000);
}

QStringList sortedFileLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(landed(path)).split('\n');
    lines.sort();
    return lines;
}
}  // namespace

// The private pack codes and their file: what a load keeps, and that every change reaches the file at once.
class LegacyFTBPrivatePackManagerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString codeFile() const { return m_dir->filePath("private_packs.txt"); }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void loadingKeepsEveryNonEmptyLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty lines skipped") << QByteArray("abc\n\ndef\n") << QStringList{"abc", "def"};
        QTest::newRow("duplicates once") << QByteArray("abc\nabc") << QStringList{"abc"};
        QTest::newRow("nothing trimmed") << QByteArray("abc\r\n def") << QStringList{" def", "abc\r"};
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QStringList{QString::fromUtf8("caf\xc3\xa9")};
    }
    void loadingKeepsEveryNonEmptyLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, codes);
        writeFile(codeFile(), content);
        LegacyFTB::PrivatePackManager store(codeFile());
        QVERIFY(loadAndWait(store));
        QCOMPARE(sortedCodes(store), codes);
    }

    void aMissingFileLoadsNothingAndIsNotCreated()
    {
        LogCapture log;
        {
            LegacyFTB::PrivatePackManager store(codeFile());
            QVERIFY(loadAndWait(store));
            QVERIFY(store.codes().isEmpty());
            store.save();
        }
        QVERIFY(log.contains("Failed to read third party FTB pack codes from", QtWarningMsg));
        QVERIFY(diskQueuesSettled());
        QVERIFY(!QFile::exists(codeFile()));
    }

    void everyChangeIsWrittenAtOnce()
    {
        writeFile(codeFile(), "old");
        LegacyFTB::PrivatePackManager store(codeFile());
        QVERIFY(loadAndWait(store));
        QVERIFY(store.add("abc"));
        QCOMPARE(sortedFileLines(codeFile()), (QStringList{"abc", "old"}));
        store.remove("old");
        QCOMPARE(landed(codeFile()), QByteArray("abc"));
        // A code already there still rewrites the file.
        QVERIFY(diskQueuesSettled());
        writeFile(codeFile(), "edited elsewhere");
        QVERIFY(store.add("abc"));
        QCOMPARE(landed(codeFile()), QByteArray("abc"));
        store.remove("abc");
        QCOMPARE(landed(codeFile()), QByteArray());
    }

    // The codes stay marked as changed until their write has landed: one that failed is made again by the next
    // save, or when the store closes; one that landed is not made again.
    void aWriteThatFailedIsMadeAgain_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("failed, saved again") << true << false << QByteArray("abc\nold");
        QTest::newRow("failed, the store closes") << true << true << QByteArray("abc\nold");
        QTest::newRow("landed, saved again") << false << false << QByteArray("edited elsewhere");
    }
    void aWriteThatFailedIsMadeAgain()
    {
        QFETCH(bool, fails);
        QFETCH(bool, closes);
        QFETCH(QByteArray, after);
        writeFile(codeFile(), "old");
        auto store = std::make_unique<LegacyFTB::PrivatePackManager>(codeFile());
        QVERIFY(loadAndWait(*store));
        if (fails)
            DurableWrites::setFileSync([](StagedFile&) { return false; });
        QVERIFY(store->add("abc"));
        // The store is told how the write ended.
        const bool ended = diskQueuesSettled();
        DurableWrites::setFileSync({});
        QVERIFY(ended);
        QCOMPARE(sortedFileLines(codeFile()), fails ? QStringList{"old"} : (QStringList{"abc", "old"}));
        if (!fails)
            writeFile(codeFile(), "edited elsewhere");
        if (closes)
            store.reset();
        else
            store->save();
        QStringList lines = QString::fromUtf8(landed(codeFile())).split('\n');
        lines.sort();
        QCOMPARE(lines.join('\n').toUtf8(), after);
    }

    void codesThatAreNotOneNameAreRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("slash") << "a/b";
        QTest::newRow("parent") << "..";
        QTest::newRow("line break") << "a\nb";
        QTest::newRow("empty") << "";
    }
    void codesThatAreNotOneNameAreRefused()
    {
        QFETCH(QString, code);
        LegacyFTB::PrivatePackManager store(codeFile());
        QVERIFY(loadAndWait(store));
        QVERIFY(!store.add(code));
        QVERIFY(store.codes().isEmpty());
        QVERIFY(diskQueuesSettled());
        QVERIFY(!QFile::exists(codeFile()));
    }

    // A change made while the file is still being read is laid over what it held, and written once it was read.
    void aChangeWhileLoadingIsKept_data()
    {
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("added") << "new" << QString() << QStringList{"new", "old", "other"};
        QTest::newRow("removed") << QString() << "old" << QStringList{"other"};
        QTest::newRow("added, then removed") << "old"
                                             << "old" << QStringList{"other"};
    }
    void aChangeWhileLoadingIsKept()
    {
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QFETCH(QStringList, codes);
        writeFile(codeFile(), "old\nother");
        LegacyFTB::PrivatePackManager store(codeFile());
        bool loaded = false;
        store.load([&loaded] { loaded = true; });
        // Nothing is written before the file was read: it would lose the codes still unread. The read is made
        // but not yet taken in, as the event loop has not turned.
        if (!added.isEmpty())
            QVERIFY(store.add(added));
        if (!removed.isEmpty())
            store.remove(removed);
        QVERIFY(SerialPoolQueue::waitForAll(10000));
        QCOMPARE(readFile(codeFile()), QByteArray("old\nother"));
        QVERIFY(QTest::qWaitFor([&loaded] { return loaded; }, 5000));
        QCOMPARE(sortedCodes(store), codes);
        QCOMPARE(sortedFileLines(codeFile()), codes);
    }

    // A store that goes before its read was taken in still writes the changes made meanwhile, over the file.
    void aChangeWhileLoadingOutlivesTheStore_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("added") << QByteArray("old\nother") << "new" << QString() << QStringList{"new", "old", "other"};
        QTest::newRow("removed") << QByteArray("old\nother") << QString() << "old" << QStringList{"other"};
        QTest::newRow("added, then removed") << QByteArray("old\nother") << "old"
                                             << "old" << QStringList{"other"};
        QTest::newRow("added to no file") << QByteArray() << "new" << QString() << QStringList{"new"};
    }
    void aChangeWhileLoadingOutlivesTheStore()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QFETCH(QStringList, codes);
        if (!content.isNull())
            writeFile(codeFile(), content);
        bool loaded = false;
        {
            LegacyFTB::PrivatePackManager store(codeFile());
            store.load([&loaded] { loaded = true; });
            if (!added.isEmpty())
                QVERIFY(store.add(added));
            if (!removed.isEmpty())
                store.remove(removed);
        }
        QCOMPARE(sortedFileLines(codeFile()), codes);
        QVERIFY(!loaded);
    }

    void anUnchangedStoreLeavesTheFileAlone()
    {
        writeFile(codeFile(), "abc\n\n");
        {
            LegacyFTB::PrivatePackManager store(codeFile());
            QVERIFY(loadAndWait(store));
            store.save();
        }
        QCOMPARE(landed(codeFile()), QByteArray("abc\n\n"));
    }
};

QUILL_TEST(LegacyFTBPrivatePackManagerTest)
#include "LegacyFTBPrivatePackManagerTest.moc"
