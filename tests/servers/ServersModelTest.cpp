#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "DiskQueuesSettled.h"
#include "FakeStatusServer.h"
#include "HeldDurableSync.h"
#include "InotifyFacts.h"
#include "LogCapture.h"
#include "NbtBytes.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "archive/GZip.h"
#include "nbt/ModifiedUtf8.h"
#include "nbt/NbtIO.h"
#include "platform/WorkPool.h"
#include "servers/ServersFile.h"
#include "servers/ServersModel.h"
#include "tasks/BoundedEnd.h"
#include "tasks/DurableWrites.h"
#include "tasks/ReleaseAfterWatches.h"
#include "util/MainThreadCheck.h"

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

// A servers.dat whose root holds other members around the list.
QByteArray serversFileWith(const QByteArray& rootBefore, const QList<QByteArray>& entries, const QByteArray& rootAfter)
{
    QByteArray b = named(10, "") + rootBefore + named(9, "servers") + QByteArray(1, 10) + i32(int(entries.size()));
    for (const QByteArray& entry : entries)
        b += entry + QByteArray(1, 0);
    return b + rootAfter + QByteArray(1, 0);
}

// "name=address" per server, as the list file holds them.
QList<QByteArray> entriesOf(const QStringList& servers)
{
    QList<QByteArray> entries;
    for (const QString& server : servers)
        entries.append(stringTag("name", server.section('=', 0, 0).toUtf8()) +
                       stringTag("ip", server.section('=', 1).toUtf8()));
    return entries;
}

// As entriesOf(), each entry carrying a tag of 1 KiB the launcher does not know, so that a list of a hundred
// is a read the main thread must not make.
QList<QByteArray> paddedEntriesOf(const QStringList& servers)
{
    QList<QByteArray> entries = entriesOf(servers);
    for (QByteArray& entry : entries)
        entry += stringTag("note", QByteArray(1024, 'n'));
    return entries;
}

// "A=a" ... and "S99=s99" after them: a hundred servers in all.
QStringList hundredServers(const QStringList& first)
{
    QStringList servers = first;
    for (qsizetype i = servers.size(); i < 100; ++i)
        servers.append(QString("S%1=s%1").arg(i));
    return servers;
}

QStringList serversInFile(const QString& path)
{
    const std::optional<ServersFile::Contents> read = ServersFile::parse(readFile(path));
    if (!read)
        return {"unreadable"};
    QStringList servers;
    for (const Server& server : read->servers)
        servers.append(server.name + '=' + server.address);
    return servers;
}

QStringList serversIn(const ServersModel& model)
{
    QStringList servers;
    for (int row = 0; row < model.rowCount(); ++row)
        servers.append(model.serverAt(row)->name + '=' + model.serverAt(row)->address);
    return servers;
}

// One edit as the page makes it: "rename ROW NAME", "address ROW ADDRESS", "remove ROW", "up ROW",
// "add NAME=ADDRESS" (at the end) or "refuse ROW" (its resource pack).
void edit(ServersModel& model, const QString& command)
{
    const QStringList words = command.split(' ');
    const int row = words.value(1).toInt();
    if (words[0] == "rename") {
        model.setName(row, words[2]);
    } else if (words[0] == "address") {
        model.setAddress(row, words[2]);
    } else if (words[0] == "remove") {
        QVERIFY(model.removeRow(row));
    } else if (words[0] == "up") {
        QVERIFY(model.moveUp(row));
    } else if (words[0] == "refuse") {
        model.setAcceptsTextures(row, Server::AcceptsTextures::Refuse);
    } else if (words[0] == "add") {
        const int added = model.addEmptyRow(-1);
        model.setName(added, words[1].section('=', 0, 0));
        model.setAddress(added, words[1].section('=', 1));
    } else {
        QFAIL(qPrintable("unknown edit " + command));
    }
}

// Shows the list and waits until the read of its file ended on the pool.
bool observe(ServersModel& model)
{
    QSignalSpy read(&model, &ServersModel::readFinished);
    model.setObserved(true);
    return read.wait(10000);
}

// Locks the shown list and waits for the read on the pool that adds the folder's watch.
bool lockAndWatch(ServersModel& model)
{
    QSignalSpy read(&model, &ServersModel::readFinished);
    model.setLocked(true);
    return read.wait(10000);
}

// Saves the pending change and waits until it landed on the pool.
bool saveAndWait(ServersModel& model)
{
    QSignalSpy saved(&model, &ServersModel::saved);
    model.saveIfDirty();
    return saved.wait(10000) && saved.first().first().toBool();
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
        QVERIFY(observe(model));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.addEmptyRow(-1), 0);
        QVERIFY(saveAndWait(model));
        const QByteArray expected = serversFile({stringTag("name", "Minecraft Server") + stringTag("ip", "")});
        QCOMPARE(readFile(file()).toHex(' '), expected.toHex(' '));
    }

    // While the game runs the shown list follows its file, read and parsed on the pool: the rows shown stay
    // until the new ones land and change in place, no server can be added before the first read, and the main
    // thread reads nothing of the file.
    void rowsArriveAfterThePoolRead()
    {
        writeFile(file(), serversFile(entriesOf({"A=a"})));
        ServersModel model(m_dir.path(), options());
        QCOMPARE(model.addEmptyRow(-1), -1);
        LogCapture log;
        QVERIFY(observe(model));
        QCOMPARE(serversIn(model), QStringList{"A=a"});
        QVERIFY(lockAndWatch(model));
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy read(&model, &ServersModel::readFinished);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            writeFile(m_dir.filePath("servers.new"), serversFile(entriesOf({"A=a", "B=b"})));
            // The game writes its file by replacing it, which the folder watch sees.
            QVERIFY(QFile::remove(file()));
            QVERIFY(QFile::rename(m_dir.filePath("servers.new"), file()));
            QTRY_VERIFY_WITH_TIMEOUT(model.isReading(), 5000);
            QCOMPARE(serversIn(model), QStringList{"A=a"});
        }
        QVERIFY(read.wait(10000));
        QCOMPARE(serversIn(model), (QStringList{"A=a", "B=b"}));
        // The chosen server stays chosen.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(selection.currentIndex(), model.index(0, 0));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // An edit made while a read is under way is not taken back when the read lands.
    void anEditDuringAReadStays()
    {
        writeFile(file(), serversFile(entriesOf({"A=a"})));
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        model.setObserved(false);
        writeFile(file(), serversFile(entriesOf({"G=g", "H=h"})));
        QSignalSpy read(&model, &ServersModel::readFinished);
        {
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            model.setObserved(true);
            QVERIFY(model.isReading());
            model.setName(0, "mine");
        }
        QVERIFY(read.wait(10000));
        QCOMPARE(serversIn(model), QStringList{"mine=a"});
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
        QVERIFY(observe(model));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.serverAt(0)->name, name);
        QCOMPARE(int(model.serverAt(0)->acceptsTextures), accepts);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("hub.test:25570"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("..."));
        // Any change saves the whole list, which comes out as it went in.
        model.setName(0, "x");
        model.setName(0, name);
        QVERIFY(saveAndWait(model));
        QCOMPARE(readFile(file()).toHex(' '), serversFile({entry}).toHex(' '));
    }

    void trimsOnWriting()
    {
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        model.addEmptyRow(0);
        model.setName(0, "  spaced  ");
        model.setAddress(0, " host.test ");
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("  spaced  "));
        QVERIFY(saveAndWait(model));
        const std::optional<ServersFile::Contents> read = ServersFile::parse(readFile(file()));
        QVERIFY(read);
        QCOMPARE(read->servers.at(0).name, QStringLiteral("spaced"));
        QCOMPARE(read->servers.at(0).address, QStringLiteral("host.test"));
    }

    void unreadableFilesAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("backupExists");
        // Written by the game over a readable list after it was read, so the save finds it.
        QTest::addColumn<bool>("afterTheRead");
        QTest::newRow("garbage") << QByteArray("not a tag file") << false << false;
        QTest::newRow("garbage the game wrote after the read") << QByteArray("not a tag file") << false << true;
        QTest::newRow("named root") << serversFile({stringTag("ip", "a")}, "named") << false << false;
        QTest::newRow("servers of strings")
            << (named(10, "") + named(9, "servers") + QByteArray(1, 8) + i32(1) + u16(1) + "a" + QByteArray(1, 0))
            << false << false;
        QTest::newRow("second backup name") << QByteArray("not a tag file") << true << false;
        // The game never compresses it; a compressed one is not inflated, whatever it would grow to.
        QByteArray gzipped;
        QVERIFY(GZip::zip(serversFile({stringTag("name", "A") + stringTag("ip", "a")}), gzipped));
        QTest::newRow("gzip-compressed") << gzipped << false << false;
        // A well-formed list that is larger than any the game writes is not read at all.
        const qint32 blob = qint32(ServersFile::MaxFileSize);
        QTest::newRow("larger than the bound") << serversFile({stringTag("name", "A") + stringTag("ip", "a") +
                                                               named(7, "blob") + i32(blob) + QByteArray(blob, 'x')})
                                               << false << false;
        QTest::newRow("larger than the bound, written by the game after the read")
            << serversFile({stringTag("name", "A") + stringTag("ip", "a") + named(7, "blob") + i32(blob) +
                            QByteArray(blob, 'x')})
            << false << true;
    }
    void unreadableFilesAreKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, backupExists);
        QFETCH(bool, afterTheRead);
        writeFile(file(), afterTheRead ? serversFile(entriesOf({"A=a"})) : content);
        if (backupExists)
            writeFile(file() + ".bak", "older");
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        QCOMPARE(model.rowCount(), afterTheRead ? 1 : 0);
        model.addEmptyRow(0);
        if (afterTheRead) {
            QTest::qWait(20);
            writeFile(file(), content);
        }
        QVERIFY(saveAndWait(model));
        QCOMPARE(serversIn(model).size(), afterTheRead ? 2 : 1);
        QCOMPARE(readFile(backupExists ? file() + ".bak.1" : file() + ".bak"), content);
        QVERIFY(ServersFile::parse(readFile(file())));
        if (backupExists)
            QCOMPARE(readFile(file() + ".bak"), QByteArray("older"));
    }

    // A save is written on the pool. An edit saved while that write is held there lands after it, whole, and
    // the list is not read back from the older file meanwhile.
    void anEditSavedDuringAWriteLandsLast()
    {
        HeldDurableSync hold;
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        QSignalSpy saved(&model, &ServersModel::saved);
        model.addEmptyRow(0);
        model.setName(0, "first");
        model.saveIfDirty();
        QVERIFY(hold.waitForStart());
        model.setName(0, "second");
        model.saveIfDirty();
        model.setObserved(false);
        model.setObserved(true);
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("second"));
        hold.release();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 10000);
        QCOMPARE(saved.at(0).first().toBool(), true);
        QCOMPARE(saved.at(1).first().toBool(), true);
        QVERIFY(hold.writer() != QThread::currentThread());
        const std::optional<ServersFile::Contents> read = ServersFile::parse(readFile(file()));
        QVERIFY(read);
        QCOMPARE(read->servers.size(), 1);
        QCOMPARE(read->servers.at(0).name, QStringLiteral("second"));
    }

    // An edit still waiting for its save when the application is about to quit is handed over then, without the
    // event loop that its timer needs, and before the end's first wait, which it lands within; the model goes
    // before that wait, as the windows do. A list the game rewrote meanwhile is merged within that wait too.
    void aPendingEditIsSavedWhenTheApplicationIsAboutToQuit_data()
    {
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the file as read") << QStringList() << QStringList{"kept="};
        QTest::newRow("a large list the game rewrote")
            << hundredServers({"G=g"}) << (hundredServers({"G=g"}) + QStringList{"kept="});
    }
    void aPendingEditIsSavedWhenTheApplicationIsAboutToQuit()
    {
        QFETCH(QStringList, games);
        QFETCH(QStringList, expected);
        ServersModel::Options slow = options();
        slow.saveDelayMs = 60000;
        {
            ServersModel model(m_dir.path(), slow);
            // Rows can be added once the first read came back.
            QVERIFY(observe(model));
            model.addEmptyRow(0);
            model.setName(0, "kept");
            if (!games.isEmpty()) {
                QTest::qWait(20);
                writeFile(file(), serversFile(paddedEntriesOf(games)));
            }
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        }
        QVERIFY(BoundedEnd::waitForWork(Platform::workPool(), 10000, 10000));
        QCOMPARE(serversInFile(file()), expected);
    }

    // The game rewrote a large list after it was read: the save reads it, makes the player's edits on it and
    // writes the result, all off the main thread, and the rows shown become the merged ones.
    void theGamesRewriteIsMergedOffTheGuiThread()
    {
        writeFile(file(), serversFile(paddedEntriesOf(hundredServers({"A=a", "B=b"}))));
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        LogCapture log;
        edit(model, "rename 0 A2");
        QTest::qWait(20);
        writeFile(file(), serversFile(paddedEntriesOf(hundredServers({"A=a", "Bg=b", "D=d"}))));
        QVERIFY(saveAndWait(model));
        const QStringList expected = hundredServers({"A2=a", "Bg=b", "D=d"});
        QCOMPARE(serversIn(model), expected);
        QCOMPARE(serversInFile(file()), expected);
        QVERIFY(readFile(file()).contains(QByteArray(1024, 'n')));
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
    }

    // An edit made while a save that merges the game's list is on the pool is made again on the merged rows when
    // they land, and written by the save that follows: by the timer, or asked for at once while the first one is
    // still on the pool (as a launch does), which makes it again on the merged list itself.
    void anEditMadeWhileASaveIsInFlightSurvives_data()
    {
        QTest::addColumn<bool>("savedAtOnce");
        QTest::newRow("the next save by the timer") << false;
        QTest::newRow("the next save asked for during the first") << true;
    }
    void anEditMadeWhileASaveIsInFlightSurvives()
    {
        QFETCH(bool, savedAtOnce);
        writeFile(file(), serversFile(paddedEntriesOf(hundredServers({"A=a", "B=b", "C=c"}))));
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        edit(model, "rename 0 A2");
        QTest::qWait(20);
        writeFile(file(), serversFile(paddedEntriesOf(hundredServers({"A=a", "B=b", "Cg=c", "D=d"}))));
        QSignalSpy saved(&model, &ServersModel::saved);
        {
            HeldDurableSync hold(file());
            model.saveIfDirty();
            QVERIFY(hold.waitForStart());
            edit(model, "rename 1 B2");
            edit(model, "add N=n");
            if (savedAtOnce)
                model.saveIfDirty();
            hold.release();
            QVERIFY(saved.wait(10000));
            QCOMPARE(saved.first().first().toBool(), true);
            if (!savedAtOnce)
                QCOMPARE(serversIn(model), hundredServers({"A2=a", "B2=b", "Cg=c", "D=d"}) + QStringList{"N=n"});
        }
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 10000);
        QCOMPARE(saved.at(1).first().toBool(), true);
        const QStringList expected = hundredServers({"A2=a", "B2=b", "Cg=c", "D=d"}) + QStringList{"N=n"};
        QCOMPARE(serversIn(model), expected);
        QCOMPARE(serversInFile(file()), expected);
    }

    // The watch on the game folder is dropped as soon as the model goes, and its descriptor closed once the
    // kernel settled the removal, not on the main thread at once.
    void aModelThatGoesDropsItsWatchesAtOnceAndClosesThemLater()
    {
        writeFile(file(), serversFile(entriesOf({"A=a"})));
        QTRY_COMPARE_WITH_TIMEOUT(releasesAfterWatchesPending(), 0, 5000);
        const int watchesBefore = inotifyWatches();
        const int descriptorsBefore = inotifyDescriptors();
        auto model = std::make_unique<ServersModel>(m_dir.path(), options());
        QVERIFY(observe(*model));
        {
            // The watch is added by the pool's read of the folder, not on the GUI thread.
            ThreadPoolBlocker blocker;
            QVERIFY(blocker.isBlocking());
            model->setLocked(true);
            QCOMPARE(inotifyWatches(), watchesBefore);
        }
        QTRY_VERIFY_WITH_TIMEOUT(inotifyWatches() > watchesBefore, 5000);
        QVERIFY(diskQueuesSettled());
        model.reset();
        QCOMPARE(inotifyWatches(), watchesBefore);
        QCOMPARE(releasesAfterWatchesPending(), 1);
        QVERIFY(inotifyDescriptors() > descriptorsBefore);
        QTRY_COMPARE_WITH_TIMEOUT(inotifyDescriptors(), descriptorsBefore, 5000);
        QCOMPARE(releasesAfterWatchesPending(), 0);
    }

    void aBurstOfEditsIsOneSave()
    {
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        model.addEmptyRow(0);
        QVERIFY(saveAndWait(model));
        const QDateTime first = QFileInfo(file()).lastModified();
        QTest::qWait(20);
        QElapsedTimer sinceLast;
        for (int i = 0; i < 10; ++i) {
            model.setName(0, QString::number(i));
            sinceLast.start();
            QTest::qWait(g_saveDelayMs / 4);
            QCOMPARE(QFileInfo(file()).lastModified(), first);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ServersFile::parse(readFile(file()))->servers.at(0).name == "9", 5000);
        QVERIFY(sinceLast.elapsed() >= g_saveDelayMs);
    }

    // Only the tags that changed are written: everything else of the root and the entries comes out as it
    // went in, entries without an address included.
    void keepsWhatItDoesNotKnow_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("after");
        const QByteArray hidden = named(1, "hidden") + QByteArray(1, 1);
        QTest::newRow("a version in the root, a hidden flag in the entry")
            << serversFileWith(intTag("version", 3), {stringTag("name", "Old") + stringTag("ip", "a") + hidden},
                               longTag("stamp", 7))
            << 0
            << serversFileWith(intTag("version", 3), {stringTag("name", "New") + stringTag("ip", "a") + hidden},
                               longTag("stamp", 7));
        const QByteArray noAddress = stringTag("name", "Lost") + hidden;
        QTest::newRow("an entry without an address between two servers")
            << serversFile({stringTag("name", "A") + stringTag("ip", "a"), noAddress,
                            stringTag("name", "Old") + stringTag("ip", "b")})
            << 1
            << serversFile({stringTag("name", "A") + stringTag("ip", "a"), noAddress,
                            stringTag("name", "New") + stringTag("ip", "b")});
        QTest::newRow("an icon of another type and an untrimmed address")
            << serversFile({stringTag("name", "Old") + intTag("icon", 5) + stringTag("ip", " spaced ")}) << 0
            << serversFile({stringTag("name", "New") + intTag("icon", 5) + stringTag("ip", " spaced ")});
        QTest::newRow("only entries without an address after the server")
            << serversFile({stringTag("name", "Old") + stringTag("ip", "a"), hidden, QByteArray()}) << 0
            << serversFile({stringTag("name", "New") + stringTag("ip", "a"), hidden, QByteArray()});
    }
    void keepsWhatItDoesNotKnow()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, row);
        QFETCH(QByteArray, after);
        writeFile(file(), before);
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        QCOMPARE(model.serverAt(row)->name, QStringLiteral("Old"));
        model.setName(row, "New");
        QVERIFY(saveAndWait(model));
        QCOMPARE(readFile(file()).toHex(' '), after.toHex(' '));
    }

    // The game may write the file between an edit and its save: the edits are made again on the game's list.
    void editsSurviveAChangeOnDisk_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<QStringList>("expected");
        const QStringList abc{"A=a", "B=b", "C=c"};
        QTest::newRow("a rename beside a server added on disk")
            << abc << QStringList{"rename 0 A2"} << QStringList{"A=a", "B=b", "C=c", "D=d"}
            << QStringList{"A2=a", "B=b", "C=c", "D=d"};
        QTest::newRow("renames of different servers")
            << abc << QStringList{"rename 1 B2"} << QStringList{"A=a", "B=b", "C2=c"}
            << QStringList{"A=a", "B2=b", "C2=c"};
        QTest::newRow("a removal beside an addition on disk")
            << abc << QStringList{"remove 1"} << QStringList{"A=a", "E=e", "B=b", "C=c"}
            << QStringList{"A=a", "E=e", "C=c"};
        QTest::newRow("an addition beside a removal on disk")
            << abc << QStringList{"add N=n"} << QStringList{"A=a", "B=b"} << QStringList{"A=a", "B=b", "N=n"};
        QTest::newRow("a new address and a new name on disk for one server")
            << abc << QStringList{"address 0 a2"} << QStringList{"Ag=a", "B=b", "C=c"}
            << QStringList{"Ag=a2", "B=b", "C=c"};
        QTest::newRow("moves keep the player's order; an addition follows the server before it on disk")
            << abc << QStringList{"up 2", "up 1"} << QStringList{"A=a", "B=b", "C=c", "D=d"}
            << QStringList{"C=c", "D=d", "A=a", "B=b"};
        QTest::newRow("a server removed on disk stays when the player changed it")
            << abc << QStringList{"refuse 1"} << QStringList{"A=a", "C=c"} << QStringList{"A=a", "B=b", "C=c"};
        QTest::newRow("a server removed on disk goes when the player left it alone")
            << abc << QStringList{"rename 0 A2"} << QStringList{"A=a", "C=c"} << QStringList{"A2=a", "C=c"};
        QTest::newRow("the file removed") << abc << QStringList{"rename 0 A2"} << QStringList() << QStringList{"A2=a"};
        QTest::newRow("the same address twice")
            << QStringList{"One=x", "Two=x", "B=b"} << QStringList{"rename 1 Two2"}
            << QStringList{"First=x", "Two=x", "B=b"} << QStringList{"First=x", "Two2=x", "B=b"};
    }
    void editsSurviveAChangeOnDisk()
    {
        QFETCH(QStringList, start);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, games);
        QFETCH(QStringList, expected);
        writeFile(file(), serversFile(entriesOf(start)));
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        for (const QString& command : edits)
            edit(model, command);
        QTest::qWait(20);
        if (games.isEmpty())
            QFile::remove(file());
        else
            writeFile(file(), serversFile(entriesOf(games)));
        QVERIFY(saveAndWait(model));
        QCOMPARE(serversIn(model), expected);
        const std::optional<ServersFile::Contents> saved = ServersFile::parse(readFile(file()));
        QVERIFY(saved);
        QStringList onDisk;
        for (const Server& server : saved->servers)
            onDisk.append(server.name + '=' + server.address);
        QCOMPARE(onDisk, expected);
    }

    void lockedOrOutOfRangeEditsChangeNothing()
    {
        writeFile(file(), serversFile({stringTag("name", "A") + stringTag("ip", "a"),
                                       stringTag("name", "B") + stringTag("ip", "b")}));
        const QByteArray before = readFile(file());
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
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
        QVERIFY(observe(model));
        QVERIFY(lockAndWatch(model));
        // The game writes its file by replacing it, which the folder watch sees.
        writeFile(m_dir.filePath("servers.new"), serversFile({stringTag("name", "A") + stringTag("ip", "a"),
                                                              stringTag("name", "B") + stringTag("ip", "b")}));
        QFile::remove(file());
        QFile::rename(m_dir.filePath("servers.new"), file());
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, 5000);
    }

    // A list hidden while the game changed the file is read again when shown, and a stale list never
    // overwrites the file: the edit is made on the game's list.
    void neverSavesAStaleList()
    {
        writeFile(file(), serversFile({stringTag("name", "A") + stringTag("ip", "a")}));
        ServersModel model(m_dir.path(), options());
        QVERIFY(observe(model));
        model.setObserved(false);
        QTest::qWait(20);
        const QByteArray games = serversFile({stringTag("name", "G") + stringTag("ip", "g")});
        writeFile(file(), games);
        QVERIFY(observe(model));
        QCOMPARE(model.serverAt(0)->name, QStringLiteral("G"));

        model.setName(0, "mine");
        QTest::qWait(20);
        const QByteArray again = serversFile({stringTag("name", "G") + stringTag("ip", "g") + intTag("x", 1),
                                              stringTag("name", "H") + stringTag("ip", "h")});
        writeFile(file(), again);
        QVERIFY(saveAndWait(model));
        QCOMPARE(readFile(file()).toHex(' '),
                 serversFile({stringTag("name", "mine") + stringTag("ip", "g") + intTag("x", 1),
                              stringTag("name", "H") + stringTag("ip", "h")})
                     .toHex(' '));
        QCOMPARE(serversIn(model), (QStringList{"mine=g", "H=h"}));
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
        QVERIFY(observe(model));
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
        QVERIFY(observe(model));
        model.addEmptyRow(0);
        model.setAddress(0, "nowhere.test");
        model.queryServersStatus();
        QTRY_VERIFY_WITH_TIMEOUT(model.serverAt(0)->onlinePlayers.has_value(), 5000);
        QCOMPARE(model.data(model.index(0, 2)).toInt(), -1);
    }
};

QUILL_TEST(ServersModelTest)
#include "ServersModelTest.moc"
