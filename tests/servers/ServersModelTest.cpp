#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "FakeStatusServer.h"
#include "NbtBytes.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "nbt/ModifiedUtf8.h"
#include "nbt/NbtIO.h"
#include "servers/ServersFile.h"
#include "servers/ServersModel.h"

namespace {
using namespace NbtBytes;
constexpr int g_saveDelayMs = 200;

// A servers.dat with the given entries (each the bytes of one compound's members).
QByteArray serversFile(const QList<QByteArray>& entries, const QByteArray& rootName = "")
{
    QByteArray b = named(10, rootName) + named(9, "servers") + QByteArray(1, 10) + i32(int(entries.size()));
    for (const QByteArray& entry : entries)
        b += entry + QByteArray(1, 0);
    return b + QByteArray(1, 0);
}

ServersModel::Options options(ServerDns* dns = nullptr)
{
    ServersModel::Options o;
    o.dns = dns;
    o.saveDelayMs = g_saveDelayMs;
    o.pingTimeLimitMs = 500;
    return o;
}
}  // namespace

class ServersModelTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString file() const { return m_dir.filePath("servers.dat"); }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void addingToAMissingFileWritesOneDefaultServer()
    {
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.addEmptyRow(-1), 0);
        model.saveIfDirty();
        const QByteArray expected = serversFile({stringTag("name", "Minecraft Server") + stringTag("ip", "")});
        QCOMPARE(readFile(file()).toHex(' '), expected.toHex(' '));
    }

    void readsAndWritesEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("accepts");
        QTest::addColumn<QString>("name");
        const QByteArray base = stringTag("name", "Hub") + stringTag("ip", "hub.test:25570");
        QTest::newRow("accept") << base + named(1, "acceptTextures") + "\x01" << int(Server::AcceptsTextures::Accept)
                                << "Hub";
        QTest::newRow("refuse") << base + named(1, "acceptTextures") + QByteArray(1, 0)
                                << int(Server::AcceptsTextures::Refuse) << "Hub";
        QTest::newRow("prompt") << base << int(Server::AcceptsTextures::Prompt) << "Hub";
        QTest::newRow("icon") << base + stringTag("icon", QByteArray("PNGDATA").toBase64())
                              << int(Server::AcceptsTextures::Prompt) << "Hub";
        QTest::newRow("emoji in modified UTF-8")
            << stringTag("name", Nbt::encodeModifiedUtf8("Hub 😀")) + stringTag("ip", "hub.test:25570")
            << int(Server::AcceptsTextures::Prompt) << "Hub 😀";
    }
    void readsAndWritesEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, accepts);
        QFETCH(QString, name);
        writeFile(file(), serversFile({entry}));
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.serverAt(0)->name, name);
        QCOMPARE(int(model.serverAt(0)->acceptsTextures), accepts);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("hub.test:25570"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("..."));
        // Any change saves the whole list, which comes out as it went in.
        model.setName(0, "x");
        model.setName(0, name);
        model.saveIfDirty();
        QCOMPARE(readFile(file()).toHex(' '), serversFile({entry}).toHex(' '));
    }

    void trimsOnWriting()
    {
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        model.addEmptyRow(0);
        model.setName(0, "  spaced  ");
        model.setAddress(0, " host.test ");
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("  spaced  "));
        model.saveIfDirty();
        const std::optional<QList<Server>> read = ServersFile::parse(readFile(file()));
        QVERIFY(read);
        QCOMPARE(read->at(0).name, QStringLiteral("spaced"));
        QCOMPARE(read->at(0).address, QStringLiteral("host.test"));
    }

    void unreadableFilesAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("backupExists");
        QTest::newRow("garbage") << QByteArray("not a tag file") << false;
        QTest::newRow("named root") << serversFile({stringTag("ip", "a")}, "named") << false;
        QTest::newRow("servers of strings")
            << (named(10, "") + named(9, "servers") + QByteArray(1, 8) + i32(1) + u16(1) + "a" + QByteArray(1, 0))
            << false;
        QTest::newRow("second backup name") << QByteArray("not a tag file") << true;
    }
    void unreadableFilesAreKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, backupExists);
        writeFile(file(), content);
        if (backupExists)
            writeFile(file() + ".bak", "older");
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        QCOMPARE(model.rowCount(), 0);
        model.addEmptyRow(0);
        model.saveIfDirty();
        QCOMPARE(readFile(backupExists ? file() + ".bak.1" : file() + ".bak"), content);
        QVERIFY(ServersFile::parse(readFile(file())));
        if (backupExists)
            QCOMPARE(readFile(file() + ".bak"), QByteArray("older"));
    }

    void aBurstOfEditsIsOneSave()
    {
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        model.addEmptyRow(0);
        model.saveIfDirty();
        const QDateTime first = QFileInfo(file()).lastModified();
        QTest::qWait(20);
        QElapsedTimer sinceLast;
        for (int i = 0; i < 10; ++i) {
            model.setName(0, QString::number(i));
            sinceLast.start();
            QTest::qWait(g_saveDelayMs / 4);
            QCOMPARE(QFileInfo(file()).lastModified(), first);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ServersFile::parse(readFile(file()))->at(0).name == "9", 5000);
        QVERIFY(sinceLast.elapsed() >= g_saveDelayMs);
    }

    void lockedOrOutOfRangeEditsChangeNothing()
    {
        writeFile(file(), serversFile({stringTag("name", "A") + stringTag("ip", "a"),
                                       stringTag("name", "B") + stringTag("ip", "b")}));
        const QByteArray before = readFile(file());
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        QVERIFY(!model.moveUp(0));
        QVERIFY(!model.moveDown(1));
        QVERIFY(!model.removeRow(2));
        model.setLocked(true);
        QCOMPARE(model.addEmptyRow(0), -1);
        QVERIFY(!model.removeRow(0));
        QVERIFY(!model.moveDown(0));
        model.setName(0, "changed");
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("A"));
        model.setLocked(false);
        QTest::qWait(g_saveDelayMs * 2);
        QCOMPARE(readFile(file()), before);
    }

    void followsTheGameWhileLockedAndShown()
    {
        writeFile(file(), serversFile({stringTag("name", "A") + stringTag("ip", "a")}));
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        model.setLocked(true);
        QTest::qWait(50);
        // The game writes its file by replacing it, which the folder watch sees.
        writeFile(m_dir.filePath("servers.new"), serversFile({stringTag("name", "A") + stringTag("ip", "a"),
                                                              stringTag("name", "B") + stringTag("ip", "b")}));
        QFile::remove(file());
        QFile::rename(m_dir.filePath("servers.new"), file());
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, 5000);
    }

    // A list hidden while the game changed the file is read again when shown, and a stale list never
    // overwrites the file.
    void neverSavesAStaleList()
    {
        writeFile(file(), serversFile({stringTag("name", "A") + stringTag("ip", "a")}));
        ServersModel model(m_dir.path(), options());
        model.setObserved(true);
        model.setObserved(false);
        QTest::qWait(20);
        const QByteArray games = serversFile({stringTag("name", "G") + stringTag("ip", "g")});
        writeFile(file(), games);
        model.setObserved(true);
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("G"));

        model.setName(0, "mine");
        QTest::qWait(20);
        const QByteArray again = serversFile({stringTag("name", "H") + stringTag("ip", "h")});
        writeFile(file(), again);
        model.saveIfDirty();
        QCOMPARE(readFile(file()), again);
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("H"));
    }

    // Results find their server after the rows moved, and a removed server's result is dropped.
    void pingResultsGoToTheirServer()
    {
        FakeStatusServer five;
        five.setReply({FakeStatusServer::statusPacket(R"({"players":{"online":5}})")});
        FakeStatusServer nine;
        nine.setReply({FakeStatusServer::statusPacket(R"({"players":{"online":9}})")});
        FakeServerDns dns;
        dns.hosts.insert("127.0.0.1", {false, {QHostAddress::LocalHost}});
        ServersModel model(m_dir.path(), options(&dns));
        model.setObserved(true);
        for (const auto& [name, port] :
             {std::pair{"five", five.port()}, std::pair{"nine", nine.port()}, std::pair{"gone", quint16(1)}}) {
            const int row = model.addEmptyRow(-1);
            model.setName(row, name);
            model.setAddress(row, QStringLiteral("127.0.0.1:%1").arg(port));
        }
        model.queryServersStatus();
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("..."));
        QVERIFY(model.moveDown(0));
        QVERIFY(model.removeRow(2));
        QTRY_VERIFY_WITH_TIMEOUT(model.serverAt(0)->onlinePlayers && model.serverAt(1)->onlinePlayers, 5000);
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("nine"));
        QCOMPARE(model.data(model.index(0, 2)).toInt(), 9);
        QCOMPARE(model.data(model.index(1, 2)).toInt(), 5);
        QCOMPARE(model.rowCount(), 2);
    }

    void aFailedPingShowsMinusOne()
    {
        FakeServerDns dns;
        ServersModel model(m_dir.path(), options(&dns));
        model.setObserved(true);
        model.addEmptyRow(0);
        model.setAddress(0, "nowhere.test");
        model.queryServersStatus();
        QTRY_VERIFY_WITH_TIMEOUT(model.serverAt(0)->onlinePlayers.has_value(), 5000);
        QCOMPARE(model.data(model.index(0, 2)).toInt(), -1);
    }
};

QUILL_TEST(ServersModelTest)
#include "ServersModelTest.moc"
