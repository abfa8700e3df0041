/*
 * Runs the account list against real files in temporary folders and checks what it keeps in
 * memory, writes to disk, tells the player and logs. A save is sealed on the calling thread and
 * written on another, so the disk checks go through helpers that first wait for the writes and
 * deliver the posted answers. Other tests hold the writer or the thread pool still to look at the
 * state in between. The refresh tests drive the queue with a stopped clock and pauses of
 * milliseconds, and the sign-in tests use a local server that answers late. Each test builds its
 * own list, so their order does not matter.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "FakeSignInServices.h"
#include "HeldDurableSync.h"
#include "LogCapture.h"
#include "MainThreadCalls.h"
#include "SecretKeyRead.h"
#include "TestRegistry.h"
#include "ThreadPoolBlocker.h"
#include "accounts/AccountList.h"
#include "app/SecretStoreTokenVault.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace {
// These must match the tokens in the test data file accounts.json, since the round trip reads the
// same five back. Any of them found in a saved file or in the log means that a token got there in
// clear.
const QStringList fixtureSecrets{"fixture-msa-access", "fixture-msa-refresh", "fixture-user-token",
                                 "fixture-xsts-token", "fixture-game-token"};

// The list hands its file to the durable writer: what a check reads is there once every write has ended and
// the list was told.
void settled()
{
    // The order matters: a finished write reports back through a posted event, so events sent
    // before the wait could miss it. QVERIFY leaves only this helper when the wait times out; the
    // test is marked as failed but its caller runs on.
    QVERIFY(DurableWrites::waitForAll(HeldDurableSync::waitMs));
    QCoreApplication::sendPostedEvents();
}

// The launcher reads the list at start, before any window, where its disk work may run.
bool loadAtStart(AccountList& list)
{
    // The permission lasts as long as this object, so it covers the whole load and ends on return.
    // Tests that capture the log around a load use this helper so that disk work on the main
    // thread is not reported there.
    const MainThreadCheck::AllowedHere beforeAnyWindow;
    return list.loadList();
}

// Waits for pending writes first, so a caller may change the list and read the file in the next
// line. A file that is missing or cannot be opened gives the same empty bytes as an empty one;
// where that matters, check for existence as well.
QByteArray readFile(const QString& path)
{
    settled();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes directly, past the durable writer, to set up what a list will find. It does not wait for
// pending writes, so a list that is still saving to the same path could overwrite the content.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Keeps the permission bits alone: a regular file with st_mode 0100600 gives 0600. A missing file
// gives -1, which matches no mode, so comparing with 0600 also proves that the file exists.
// Symbolic links are followed.
int modeOf(const QString& path)
{
    settled();
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Text that is not a JSON object becomes an empty object. Lookups in it then give 0, false or an
// empty array, so a broken file shows up as a failed comparison and not as a crash.
QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Entries are written in the given order and unchecked, so tests can put duplicates, unknown types
// and several defaults into one file. The version is the number 3, the one the list itself writes.
QByteArray listFile(const QList<QJsonObject>& entries)
{
    QJsonArray accounts;
    for (const auto& entry : entries)
        accounts.append(entry);
    return QJsonDocument(QJsonObject{{"formatVersion", 3}, {"accounts", accounts}}).toJson();
}

QJsonObject offlineEntry(const QString& name, bool active = false)
{
    // Taking the entry from the account's own saveToJson keeps the test files in the shape the
    // program writes. The "active" key is added only when true, as saved files leave it out for
    // accounts that are not the default.
    QJsonObject entry = MinecraftAccount::createOffline(name)->saveToJson();
    if (active)
        entry["active"] = true;
    return entry;
}

// A temporary data folder with its own secret key.
struct Folder
{
    // Tests declare the folder before the list, so the list is destroyed first and the folder with
    // its files goes after it.
    QTemporaryDir dir;
    QString accounts() const { return dir.filePath("accounts.json"); }
    // Over the folder's key, read ahead as the launcher does before it loads the list; null when that never landed.
    std::shared_ptr<TokenVault> vault() const
    {
        // Each call makes a new vault over the same key file. Two lists in one test therefore
        // share the key through the disk and not through memory, which is what makes reading back
        // a real check.
        auto made = std::make_shared<SecretStoreTokenVault>(dir.filePath("config/user.key"));
        return secretKeyReadAhead(*made) ? made : nullptr;
    }
};

// This is 2027-01-15 08:00 UTC. Token ages are set relative to it, so whether an account is due
// does not depend on the date of the machine.
const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// A stopped clock and refresh pauses scaled down from 20 s and one hour.
void scheduleFor(AccountList& list, int nextMs, int cycleMs)
{
    // The list has to use the same fixed time the accounts were made with. With the real clock, an
    // account issued at fixedNow would have a different age on each run.
    list.setClock([] { return fixedNow; });
    list.setRefreshIntervals({std::chrono::milliseconds(nextMs), std::chrono::milliseconds(cycleMs)});
}

// Offline accounts verified long ago: due on every check, and their refresh succeeds at once.
MinecraftAccount::Ptr dueOfflineAccount(const QString& name, const QDateTime& now)
{
    // A verified account whose token was issued two days before the given time counts as due; the
    // same account issued at that time does not, as the "Fresh" account in the queue test shows.
    // Both fields have to be set for this.
    auto account = MinecraftAccount::createOffline(name);
    account->accountData()->validity = ValidityLevel::Verified;
    account->accountData()->yggToken.issuedAt = now.addDays(-2);
    return account;
}
}  // namespace

// Qt Test calls the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row and picks up its values with
// QFETCH.
class AccountListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Loads a file with tokens in clear, saves it, inspects the raw result and then loads that
    // with a second list. The raw check shows that tokens were sealed, the second load that
    // nothing was lost by it.
    void fixtureSurvivesARoundTrip()
    {
        Folder folder;
        QVERIFY(QFile::copy(QUILL_TEST_DATA_DIR "/accounts.json", folder.accounts()));
        // The copy starts as 0644, readable by group and others. The check for 0600 after the save
        // would fail if the writer kept the mode of the file it replaces.
        QFile::setPermissions(folder.accounts(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadOther | QFileDevice::ReadGroup);
        AccountList list;
        list.setTokenVault(folder.vault());
        // With true as the second argument, changes reach the disk without a call to saveList:
        // tests that pass it add an account and then read the file. Tests that leave it out call
        // saveList themselves.
        list.setListFilePath(folder.accounts(), true);
        QVERIFY(list.loadList());
        QCOMPARE(list.count(), 2);
        // The second entry is the default in the fixture. Checking row 1 and not row 0 makes sure
        // the mark was read and that the first account was not simply taken.
        QCOMPARE(list.defaultAccount(), list.at(1));
        QVERIFY(list.saveList());

        QCOMPARE(modeOf(folder.accounts()), 0600);
        const QByteArray text = readFile(folder.accounts());
        for (const QString& secret : fixtureSecrets)
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(secret));
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        // QJsonObject returns its keys sorted, hence this order. Comparing the full list also
        // catches a key added to the file by accident, which a check for single keys would miss.
        QCOMPARE(root.keys(), (QStringList{"accounts", "formatVersion"}));
        QCOMPARE(root["formatVersion"].toInt(), 3);
        const QJsonObject msa = root["accounts"][0].toObject();
        QCOMPARE(msa["msa"].toObject()["iat"].toDouble(), 1700000000.0);
        QVERIFY(!msa["utoken"].toObject()["extra"].toObject().contains("Token"));
        const QJsonObject profile = msa["profile"].toObject();
        QCOMPARE(profile["capes"][0].toObject()["id"].toString(), "c1");
        QCOMPARE(profile["capes"][1].toObject()["id"].toString(), "c2");
        QCOMPARE(profile["capes"][1].toObject()["url"].toString(), "https://textures.minecraft.net/texture/c2");
        QCOMPARE(profile["skin"].toObject()["url"].toString(), "https://textures.minecraft.net/texture/skin");
        const QJsonObject offline = root["accounts"][1].toObject();
        // The token of an offline account is the plain value "0" and is written unsealed. It
        // carries no secret, and it can be read back later without any key.
        QCOMPARE(offline["ygg"].toObject()["token"].toString(), "0");
        QVERIFY(offline["active"].toBool());
        QVERIFY(!msa.contains("active"));

        // Read back with the same key, every token is whole again.
        AccountList again;
        // A new list and a new vault object hold nothing from the first load, so the tokens
        // compared below can come only from the saved file and the key on disk.
        again.setTokenVault(folder.vault());
        again.setListFilePath(folder.accounts());
        QVERIFY(again.loadList());
        const AccountData* data = again.at(0)->accountData();
        QCOMPARE(data->msaToken.token, "fixture-msa-access");
        QCOMPARE(data->msaToken.refreshToken, "fixture-msa-refresh");
        QCOMPARE(data->userToken.token, "fixture-user-token");
        QCOMPARE(data->xrpMcToken.token, "fixture-xsts-token");
        QCOMPARE(data->accessToken(), "fixture-game-token");
        // A game token that was read from the file is present but not yet confirmed. An entry
        // whose token could not be opened ends up as Invalid instead, as the test with another
        // user's key shows.
        QCOMPARE(data->yggToken.validity, ValidityLevel::Unverified);
    }

    // The first save with tokens finds no key yet: it is made on the pool with the save, never by the
    // calling thread, and the list reads back whole with it.
    void firstSaveMakesTheKeyOffTheCallingThread()
    {
        Folder folder;
        QVERIFY(QFile::copy(QUILL_TEST_DATA_DIR "/accounts.json", folder.accounts()));
        const QString key = folder.dir.filePath("config/user.key");
        AccountList list;
        list.setTokenVault(folder.vault());
        list.setListFilePath(folder.accounts(), true);
        QVERIFY(list.loadList());
        // The vault was read ahead and the list loaded, yet no key file exists. So neither step
        // creates it, and the key found after the save must come from that save.
        QVERIFY(!QFileInfo::exists(key));
        // Capturing starts after the load because loadList is called here without the permission
        // for disk work on the main thread. A warning from the load would otherwise be counted
        // against the save.
        LogCapture log;
        QVERIFY(list.saveList());
        settled();
        QVERIFY2(!log.contains(MainThreadCheck::warning), qPrintable(log.text()));
        QCOMPARE(modeOf(key), 0600);
        QCOMPARE(modeOf(folder.accounts()), 0600);
        for (const QString& secret : fixtureSecrets)
            QVERIFY2(!readFile(folder.accounts()).contains(secret.toUtf8()), qPrintable(secret));

        AccountList again;
        again.setTokenVault(folder.vault());
        again.setListFilePath(folder.accounts());
        QVERIFY(again.loadList());
        QCOMPARE(again.at(0)->accountData()->msaToken.refreshToken, "fixture-msa-refresh");
        QCOMPARE(again.at(0)->accountData()->accessToken(), "fixture-game-token");
    }

    // Covers both directions: a list without a vault has to save without the tokens and not in
    // clear, and a list with the wrong key has to load the account without them. In both cases the
    // load or save itself still reports success.
    void tokensThatCannotBeSealedOrOpenedAreDropped()
    {
        Folder folder;
        QVERIFY(QFile::copy(QUILL_TEST_DATA_DIR "/accounts.json", folder.accounts()));
        {
            AccountList withoutVault;
            withoutVault.setListFilePath(folder.accounts());
            QVERIFY(withoutVault.loadList());
            QVERIFY(withoutVault.saveList());
        }
        const QByteArray text = readFile(folder.accounts());
        for (const QString& secret : fixtureSecrets)
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(secret));

        // QFile::copy does not replace an existing file, so the file saved without tokens has to
        // be removed before the fixture can be put back.
        QVERIFY(QFile::remove(folder.accounts()));
        QVERIFY(QFile::copy(QUILL_TEST_DATA_DIR "/accounts.json", folder.accounts()));
        {
            AccountList list;
            list.setTokenVault(folder.vault());
            list.setListFilePath(folder.accounts());
            QVERIFY(list.loadList());
            QVERIFY(list.saveList());
        }
        // Another user's key opens nothing: the account loads without tokens instead of with garbage.
        settled();
        AccountList otherKey;
        QTemporaryDir other;
        // This key path is in a second temporary folder, so it has nothing in common with the key
        // that sealed the file.
        const auto otherVault = std::make_shared<SecretStoreTokenVault>(other.filePath("user.key"));
        QVERIFY(secretKeyReadAhead(*otherVault));
        otherKey.setTokenVault(otherVault);
        otherKey.setListFilePath(folder.accounts());
        LogCapture log;
        QVERIFY(otherKey.loadList());
        QVERIFY(otherKey.at(0)->accountData()->msaToken.refreshToken.isEmpty());
        QCOMPARE(otherKey.at(0)->accountData()->yggToken.validity, ValidityLevel::Invalid);
        // The offline account keeps its "0" under the wrong key because that value was never
        // sealed. Only sealed tokens are lost.
        QCOMPARE(otherKey.at(1)->accountData()->accessToken(), "0");
        QVERIFY(log.contains("could not be opened"));
    }

    // An entry of unknown type stands between two good ones. Its neighbours have to load in their
    // old order, and loadList still returns true, so the file is not treated as unusable and is
    // not moved aside.
    void refusedEntryCostsOnlyThatAccount()
    {
        Folder folder;
        writeFile(folder.accounts(),
                  listFile({offlineEntry("Alex"), QJsonObject{{"type", "Mojang"}}, offlineEntry("Bob")}));
        AccountList list;
        list.setListFilePath(folder.accounts());
        LogCapture log;
        QVERIFY(list.loadList());
        QCOMPARE(list.profileNames(), (QStringList{"Alex", "Bob"}));
        QVERIFY(log.contains("Failed to parse account data: type is not recognized."));
        QVERIFY(log.contains("Failed to load an account."));
    }

    void unusableFileIsMovedAsideNeverOverwritten_data()
    {
        // The content goes into the file, the warning is looked for in the log, and the reason in
        // the text for the player. The two texts differ on purpose: the player's names the cause,
        // with the version number if there was one.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("reason");
        QTest::newRow("format version 2") << QByteArray(R"({"formatVersion": 2, "accounts": []})")
                                          << "Unknown format version when loading account list."
                                          << "unknown format version 2";
        QTest::newRow("no format version")
            << QByteArray(R"({"accounts": []})") << "Unknown format version when loading account list."
            << "unknown format version";
        QTest::newRow("not JSON") << QByteArray("{nope") << "Failed to parse account list file"
                                  << "not valid JSON";
        QTest::newRow("root not an object") << QByteArray("[]") << "Root should be an object"
                                            << "no account list";
        // Stand-ins for a file that cannot be read: no read permission, and a read that fails.
        QTest::newRow("no read permission") << QByteArray("{}") << "Failed to read the account list file"
                                            << "unreadable: ";
        // The content stays empty because this row does not write a file; the test puts a symbolic
        // link in its place.
        QTest::newRow("read fails") << QByteArray() << "Failed to read the account list file"
                                    << "unreadable: it could not be read";
    }
    // Every row follows the same path: the load fails, the file moves to the next free name, the
    // player is told once, and the list can then save to the freed path.
    void unusableFileIsMovedAsideNeverOverwritten()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        QFETCH(QString, reason);
        Folder folder;
        const QDir dir(folder.dir.path());
        // The first backup name is already taken, so the file has to go to accounts-old-1.json.
        // The earlier backup is read again below to show that it was not replaced.
        writeFile(dir.filePath("accounts-old.json"), "earlier");
        // The row names are compared as text here and further down. Renaming a row in the table
        // without changing these lines would quietly run it as an ordinary file.
        const bool readFails = QByteArray(QTest::currentDataTag()) == "read fails";
        if (readFails) {
            // Opens, but reading from the start of this file is an input/output error.
            QVERIFY(QFile::link("/proc/self/mem", folder.accounts()));
        } else {
            writeFile(folder.accounts(), content);
        }
        if (QByteArray(QTest::currentDataTag()) == "no read permission") {
            if (::geteuid() == 0)
                QSKIP("root reads the file whatever its permissions");
            QVERIFY(QFile::setPermissions(folder.accounts(), QFileDevice::WriteOwner));
        }
        AccountList list;
        list.setListFilePath(folder.accounts(), true);
        // The spy has to be connected before the load, as the problem is reported while the load
        // runs.
        QSignalSpy problem(&list, &AccountList::fileProblemChanged);
        LogCapture log;
        QVERIFY(!loadAtStart(list));
        QVERIFY2(log.contains(warning), qPrintable(log.text()));
        QVERIFY(log.contains("Existing one will be renamed to accounts-old-1.json"));
        QCOMPARE(list.count(), 0);
        QCOMPARE(readFile(dir.filePath("accounts-old.json")), QByteArray("earlier"));
        if (readFails) {
            // The link itself was renamed, not the file it points to. Its content is not compared
            // because reading it fails.
            QVERIFY(QFileInfo(dir.filePath("accounts-old-1.json")).isSymLink());
        } else {
            // In the row without read permission the file was write-only before the load. That it
            // can be read here, and has mode 0600, shows that moving it aside also set its
            // permissions.
            QCOMPARE(readFile(dir.filePath("accounts-old-1.json")), content);
            QCOMPARE(modeOf(dir.filePath("accounts-old-1.json")), 0600);
        }
        // The player learns why and where the file went.
        QCOMPARE(problem.count(), 1);
        QVERIFY2(list.fileProblem().contains(reason), qPrintable(list.fileProblem()));
        // Neither the parser's nor the system's own text.
        for (const char* raw : {"unterminated", "illegal", "Input/output error", "Permission denied"})
            QVERIFY2(!list.fileProblem().contains(raw), qPrintable(list.fileProblem()));
        QVERIFY2(list.fileProblem().contains(dir.filePath("accounts-old-1.json")), qPrintable(list.fileProblem()));

        // Nothing stands at the list's path any more, so this change is saved at once as a new
        // file in format version 3 with the one account.
        list.addAccount(MinecraftAccount::createOffline("Alex"));
        QCOMPARE(readJson(folder.accounts())["formatVersion"].toInt(), 3);
        QCOMPARE(readJson(folder.accounts())["accounts"].toArray().size(), 1);
    }

    // All hundred backup names are taken, accounts-old.json and -1 to -99, so the file from a
    // newer format cannot be moved. The list then has to keep it untouched and refuse to save over
    // it until a name is free.
    void savingStaysBlockedWhileTheFileCannotBeMoved()
    {
        Folder folder;
        const QDir dir(folder.dir.path());
        writeFile(dir.filePath("accounts-old.json"), "taken");
        for (int i = 1; i < 100; i++)
            writeFile(dir.filePath(QString("accounts-old-%1.json").arg(i)), "taken");
        const QByteArray future = R"({"formatVersion": 4, "accounts": [{"type": "Future"}]})";
        writeFile(folder.accounts(), future);
        AccountList list;
        list.setListFilePath(folder.accounts(), true);
        LogCapture log;
        QVERIFY(!loadAtStart(list));
        QVERIFY(log.contains("could not be moved aside"));
        // The player learns that nothing is saved, and why.
        QVERIFY2(list.fileProblem().contains("cannot be saved"), qPrintable(list.fileProblem()));
        QVERIFY(list.fileProblem().contains(folder.accounts()));
        QVERIFY(list.fileProblem().contains("unknown format version 4"));
        // Each save tries again, and fails while no name is free.
        list.addAccount(MinecraftAccount::createOffline("Alex"));
        // This read has to come before the check of fileProblem: it waits for the attempt and
        // delivers its answer, so the text below is the one after the failed save.
        QCOMPARE(readFile(folder.accounts()), future);
        QVERIFY2(list.fileProblem().contains("cannot be saved"), qPrintable(list.fileProblem()));
        // The last name in the range was not overwritten when the search ran out.
        QCOMPARE(readFile(dir.filePath("accounts-old-99.json")), QByteArray("taken"));

        // Once a name is free, the next change moves the file there and is saved.
        QVERIFY(QFile::remove(dir.filePath("accounts-old-7.json")));
        list.addAccount(MinecraftAccount::createOffline("Steve"));
        QCOMPARE(readFile(dir.filePath("accounts-old-7.json")), future);
        // Both accounts are in the file, though Alex was added while saving was blocked. A refused
        // save does not drop the change from memory; the next one that succeeds writes the whole
        // list.
        QCOMPARE(readJson(folder.accounts())["accounts"].toArray().size(), 2);
        QVERIFY2(list.fileProblem().contains(dir.filePath("accounts-old-7.json")), qPrintable(list.fileProblem()));
    }

    // A save while the unusable file stands in the way moves it aside on the pool, never on the window's
    // thread, and saves that follow before it landed leave the new file where it is.
    void aBlockedSaveSetsTheFileAsideOnThePool()
    {
        Folder folder;
        const QDir dir(folder.dir.path());
        // Index 0 stands for the name without a number, so the loop fills accounts-old.json and
        // accounts-old-1.json to accounts-old-99.json, a hundred files.
        for (int i = 0; i < 100; i++)
            writeFile(dir.filePath(i == 0 ? QString("accounts-old.json") : QString("accounts-old-%1.json").arg(i)),
                      "taken");
        const QByteArray future = R"({"formatVersion": 4, "accounts": []})";
        writeFile(folder.accounts(), future);
        AccountList list;
        list.setListFilePath(folder.accounts(), true);
        QVERIFY(!loadAtStart(list));
        // The name is freed after the load has failed. The move can therefore come only from a
        // later save.
        QVERIFY(QFile::remove(dir.filePath("accounts-old-42.json")));
        {
            // Pool work waits until this scope ends. The checks inside look at the disk directly,
            // without the helpers that wait for writes, because the state before that work runs is
            // the one that counts.
            ThreadPoolBlocker held;
            QVERIFY(held.isBlocking());
            list.addAccount(MinecraftAccount::createOffline("Alex"));
            list.addAccount(MinecraftAccount::createOffline("Steve"));
            // Asked, and nothing moved here.
            QVERIFY(!QFileInfo::exists(dir.filePath("accounts-old-42.json")));
            QVERIFY2(list.fileProblem().contains("cannot be saved"), qPrintable(list.fileProblem()));
        }
        // This third save comes when the pool has just been let go, with the move perhaps not yet
        // answered. The file must still end up with all three accounts.
        list.addAccount(MinecraftAccount::createOffline("Mia"));
        // The backup holds the old content. If a following save had moved a second time, the new
        // account list would be here or under another name.
        QCOMPARE(readFile(dir.filePath("accounts-old-42.json")), future);
        QCOMPARE(readJson(folder.accounts())["accounts"].toArray().size(), 3);
        QVERIFY2(list.fileProblem().contains(dir.filePath("accounts-old-42.json")), qPrintable(list.fileProblem()));
        // One name taken, none other.
        QCOMPARE(dir.entryList({"accounts-old*"}, QDir::Files).size(), 100);
    }

    // Text "3" loads like the number 3. Such a file still differs from what a save writes, so its
    // first save rewrites it, as the table of edited files below expects.
    void formatVersionAsTextIsAccepted()
    {
        Folder folder;
        writeFile(folder.accounts(),
                  QJsonDocument(QJsonObject{{"formatVersion", "3"}, {"accounts", QJsonArray{offlineEntry("Alex")}}})
                      .toJson());
        AccountList list;
        list.setListFilePath(folder.accounts());
        QVERIFY(list.loadList());
        QCOMPARE(list.count(), 1);
    }

    // The folder "sub" does not exist either, so the first write has to create it. loadList
    // returns false here as it does for an unusable file; the difference lies in the quiet log and
    // the empty fileProblem.
    void missingFileLeavesAnEmptyListAndTheFirstChangeWritesIt()
    {
        Folder folder;
        AccountList list;
        list.setListFilePath(folder.dir.filePath("sub/accounts.json"), true);
        LogCapture log;
        QVERIFY(!list.loadList());
        // A first start is no failure.
        for (const LogCapture::Entry& entry : log.entries())
            QVERIFY2(entry.type != QtCriticalMsg && entry.type != QtWarningMsg, qPrintable(entry.message));
        QVERIFY(!log.contains("Failed to read the account list file"));
        QVERIFY(list.fileProblem().isEmpty());
        list.addAccount(MinecraftAccount::createOffline("Alex"));
        QCOMPARE(readJson(folder.dir.filePath("sub/accounts.json"))["accounts"].toArray().size(), 1);
        QCOMPARE(modeOf(folder.dir.filePath("sub/accounts.json")), 0600);
    }

    // A launch claims and frees its account; the same content is not written again, a change is.
    void unchangedListIsNotWrittenAgain()
    {
        Folder folder;
        AccountList list;
        list.setTokenVault(folder.vault());
        list.setListFilePath(folder.accounts());
        list.addAccount(MinecraftAccount::createOffline("Alex"));
        QVERIFY(list.saveList());
        settled();
        // An hour in the past is far enough that any write shows as a newer time, however coarse
        // the time stamps of the file system are.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        const auto age = [&] {
            // Setting a file time needs an open file, and ReadWrite opens it without cutting off
            // its content as WriteOnly would.
            QFile file(folder.accounts());
            return file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime);
        };
        QVERIFY(age());
        QVERIFY(list.saveList());
        settled();
        QCOMPARE(QFileInfo(folder.accounts()).lastModified(), old);

        // The default mark changes the content: the entry gains "active". This is the smallest
        // change that has to reach the disk.
        list.setDefaultAccount(list.at(0));
        QVERIFY(list.saveList());
        settled();
        QVERIFY(QFileInfo(folder.accounts()).lastModified() > old);
        QVERIFY(readJson(folder.accounts())["accounts"][0].toObject()["active"].toBool());

        // A file removed behind the list's back is written again, once the look at it has answered.
        QVERIFY(QFile::remove(folder.accounts()));
        QVERIFY(list.saveList());
        // Waiting for writes is not enough here, because the write starts only after the look on
        // the pool has answered. The retry loop keeps events running until then.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.accounts()), 10000);
        QCOMPARE(readJson(folder.accounts())["accounts"].toArray().size(), 1);
    }

    // An unchanged save looks for its file on the pool, never on the window's thread; the answer writes the
    // file again only when it went, and a list gone before the answer writes nothing.
    void anUnchangedSaveLooksForItsFileOnThePool_data()
    {
        // The last column is the expected end: the file exists if it was left in place, or if it
        // was removed while the list lives to write it again. Removed with the list gone, it stays
        // away.
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("listGoes");
        QTest::addColumn<bool>("there");
        QTest::newRow("file there") << false << false << true;
        QTest::newRow("file gone") << true << false << true;
        QTest::newRow("list gone before the answer") << true << true << false;
    }
    void anUnchangedSaveLooksForItsFileOnThePool()
    {
        QFETCH(bool, removed);
        QFETCH(bool, listGoes);
        QFETCH(bool, there);
        Folder folder;
        // Held by pointer so that the test can destroy the list between the save and the answer.
        auto list = std::make_unique<AccountList>();
        list->setTokenVault(folder.vault());
        list->setListFilePath(folder.accounts());
        list->addAccount(MinecraftAccount::createOffline("Alex"));
        QVERIFY(list->saveList());
        settled();
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        if (removed) {
            QVERIFY(QFile::remove(folder.accounts()));
        } else {
            QFile file(folder.accounts());
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        {
            // Collects the file calls of the main thread while it lives, so the scope is kept to
            // the one save. An empty list after filtering means that the save did not touch the
            // accounts file itself.
            const MainThreadCalls calls;
            QVERIFY(list->saveList());
            QCOMPARE((calls.looked() + calls.accessed()).filter("accounts.json"), QStringList());
        }
        if (listGoes)
            list.reset();
        // The three steps follow the chain: the look on the pool ends, its answer is delivered to
        // the list if there still is one, and the write this may start is waited for. In another
        // order the check could come before the file is back.
        QVERIFY(Platform::workPool()->waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        settled();
        QCOMPARE(QFileInfo::exists(folder.accounts()), there);
        if (!removed)
            QCOMPARE(QFileInfo(folder.accounts()).lastModified(), old);
    }

    // A save seals on the calling thread and returns while the writer still holds the file; the file appears
    // whole and private once the write lands, and only then does the same content count as saved.
    void saveLandsOffTheCallingThread()
    {
        Folder folder;
        AccountList list;
        list.setTokenVault(folder.vault());
        list.setListFilePath(folder.accounts(), true);
        // The hold has to be in place before the account is added, since adding it starts the save
        // at once.
        HeldDurableSync sync(QFileInfo(folder.accounts()).absoluteFilePath());
        list.addAccount(MinecraftAccount::createOffline("Alex"));
        QVERIFY(sync.waitForStart());
        // While the writer is held, nothing is visible under the final name. A reader sees no file
        // rather than half of one.
        QVERIFY(!QFileInfo::exists(folder.accounts()));
        QVERIFY(sync.writer() != QThread::currentThread());
        // Asked again while the first is in flight: the same content is not handed over twice.
        QVERIFY(list.saveList());
        // The release has to come before the next check, because modeOf waits for the write that
        // is being held.
        sync.release();
        QCOMPARE(modeOf(folder.accounts()), 0600);
        QCOMPARE(readJson(folder.accounts())["accounts"].toArray().size(), 1);
        // The syncs count the writes: one for the added account, none for the two saves of the
        // same content, and a second after the default changes.
        QCOMPARE(sync.syncs(), 1);
        QVERIFY(list.saveList());
        settled();
        QCOMPARE(sync.syncs(), 1);
        list.setDefaultAccount(list.at(0));
        QVERIFY(list.saveList());
        settled();
        QCOMPARE(sync.syncs(), 2);
    }

    // Every launch saves the list; a file that holds exactly what a save would write is left as it is, one that
    // differs from it (tokens in clear, another layout, tokens another key sealed) is rewritten at the first save.
    void loadedFileIsRewrittenOnlyWhenASaveWouldChangeIt_data()
    {
        // The edit names how the file departs from what a save would write; the empty text leaves
        // it as saved. The second column tells whether the first save must write it again.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("as a save wrote it") << QString() << false;
        QTest::newRow("tokens in clear") << "clear tokens" << true;
        QTest::newRow("format version as text") << "version text" << true;
        QTest::newRow("a key a save does not write") << "extra key" << true;
        QTest::newRow("two default accounts") << "two defaults" << true;
        QTest::newRow("sealed under another key") << "other key" << true;
    }
    void loadedFileIsRewrittenOnlyWhenASaveWouldChangeIt()
    {
        QFETCH(QString, edit);
        QFETCH(bool, rewritten);
        Folder folder;
        QVERIFY(QFile::copy(QUILL_TEST_DATA_DIR "/accounts.json", folder.accounts()));
        // The copy gets 0600, the mode a save leaves, so that only the content can decide whether
        // it is rewritten.
        QFile::setPermissions(folder.accounts(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTemporaryDir otherKey;
        const auto otherVault = std::make_shared<SecretStoreTokenVault>(otherKey.filePath("user.key"));
        QVERIFY(secretKeyReadAhead(*otherVault));
        // A first list turns the fixture into a saved file, sealed with the folder's key or with
        // another one. For tokens in clear this is skipped, as the fixture itself is the case.
        if (edit != "clear tokens") {
            AccountList writer;
            writer.setTokenVault(edit == "other key" ? otherVault : folder.vault());
            writer.setListFilePath(folder.accounts());
            QVERIFY(writer.loadList());
            QVERIFY(writer.saveList());
        }
        QJsonObject root = readJson(folder.accounts());
        if (edit == "version text")
            root["formatVersion"] = "3";
        if (edit == "extra key")
            root["comment"] = "kept by hand";
        // The fixture already marks the second entry, so marking the first gives two. The load
        // keeps a single default and the save writes one mark, which makes the file differ.
        if (edit == "two defaults") {
            QJsonArray accounts = root["accounts"].toArray();
            QJsonObject first = accounts[0].toObject();
            first["active"] = true;
            accounts[0] = first;
            root["accounts"] = accounts;
        }
        // Only the three edits made on the JSON are written back. The other rows must keep the
        // exact bytes that the fixture or the first list left.
        if (!edit.isEmpty() && edit != "clear tokens" && edit != "other key")
            writeFile(folder.accounts(), QJsonDocument(root).toJson());
        const QByteArray before = readFile(folder.accounts());

        AccountList list;
        list.setTokenVault(folder.vault());
        list.setListFilePath(folder.accounts(), true);
        QVERIFY(list.loadList());
        QCOMPARE(list.count(), 2);
        QVERIFY(list.saveList());
        // Sealing differs on every write, so equal bytes mean the file was not written.
        QCOMPARE(readFile(folder.accounts()) != before, rewritten);
        const QByteArray text = readFile(folder.accounts());
        for (const QString& secret : fixtureSecrets)
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(secret));

        // A change after the load is written all the same.
        list.setDefaultAccount(list.at(0));
        // The default moves from the second account to the first, so this write is due in every
        // row, also where the save before it was skipped.
        QVERIFY(readJson(folder.accounts())["accounts"][0].toObject()["active"].toBool());
    }

    // The path is taken by a folder, so nothing can be written there. The result of the load is
    // not checked, as only the save matters here.
    void folderAtTheFilePathIsLeftAlone()
    {
        Folder folder;
        QVERIFY(QDir(folder.dir.path()).mkdir("accounts.json"));
        AccountList list;
        list.setListFilePath(folder.accounts());
        list.loadList();
        LogCapture log;
        // True means that the save was handed over, not that it landed. The failure comes later
        // from the writer and shows in the log once the writes have settled.
        QVERIFY(list.saveList());
        settled();
        QVERIFY2(log.contains("Failed to save the account list file"), qPrintable(log.text()));
        QVERIFY(QFileInfo(folder.accounts()).isDir());
    }

    // Six entries become five accounts: the second Alex is dropped as the same profile, while the
    // two without a profile both stay. Bob, the second Alex and Cleo are marked as default; the
    // last one, Cleo, wins and is the only one marked after the save.
    void duplicatesAndDefaultsOnLoad()
    {
        Folder folder;
        QJsonObject alexAgain = offlineEntry("Alex", true);
        QJsonObject noProfile{{"type", "MSA"}};
        writeFile(folder.accounts(), listFile({offlineEntry("Alex"), offlineEntry("Bob", true), alexAgain, noProfile,
                                               noProfile, offlineEntry("Cleo", true)}));
        AccountList list;
        list.setListFilePath(folder.accounts());
        QVERIFY(list.loadList());
        QCOMPARE(list.profileNames(),
                 (QStringList{"Alex", "Bob", "No Minecraft profile", "No Minecraft profile", "Cleo"}));
        QCOMPARE(list.defaultAccount()->profileName(), "Cleo");
        QVERIFY(list.saveList());
        int active = 0;
        for (const QJsonValue& entry : readJson(folder.accounts())["accounts"].toArray())
            active += entry.toObject()["active"].toBool() ? 1 : 0;
        QCOMPARE(active, 1);
    }

    // Adding the same object again changes nothing and sends no signal. A new object for the same
    // profile takes over the row of the old one, and the default mark with it, so the count stays
    // at 2.
    void addingReplacesTheAccountOfTheSameProfile()
    {
        AccountList list;
        auto alex = MinecraftAccount::createOffline("Alex");
        auto bob = MinecraftAccount::createOffline("Bob");
        list.addAccount(alex);
        list.addAccount(bob);
        list.setDefaultAccount(alex);
        QSignalSpy listChanged(&list, &AccountList::listChanged);
        list.addAccount(alex);
        QCOMPARE(list.count(), 2);
        QCOMPARE(listChanged.count(), 0);

        auto newAlex = MinecraftAccount::createOffline("Alex");
        list.addAccount(newAlex);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.at(0), newAlex);
        QCOMPARE(list.defaultAccount(), newAlex);
        // The replaced account no longer talks to the list.
        QSignalSpy changedAfter(&list, &AccountList::listChanged);
        emit alex->changed();
        QCOMPARE(changedAfter.count(), 0);
    }

    void removingFindsTheVeryAccount()
    {
        AccountList list;
        auto first = MinecraftAccount::createBlankMSA();
        auto second = MinecraftAccount::createBlankMSA();
        list.addAccount(first);
        list.addAccount(second);
        list.setDefaultAccount(second);
        QSignalSpy defaultChanged(&list, &AccountList::defaultAccountChanged);
        // Both have the same empty profile id; only the identity tells them apart.
        list.removeAccount(second);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.at(0), first);
        // Removing the default leaves the list without one; the mark does not pass to the
        // remaining account. The signal comes once, and removing the same account again has no
        // effect.
        QVERIFY(!list.defaultAccount());
        QCOMPARE(defaultChanged.count(), 1);
        list.removeAccount(second);
        QCOMPARE(list.count(), 1);
    }

    void movingRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("logged");
        // Moves past either end are ignored silently, while a delta of zero is logged as a failed
        // move. For a real move, row 2 with delta -2 takes C to row 0 and gives C, A, B.
        const QStringList unchanged{"A", "B", "C"};
        QTest::newRow("down by one") << 0 << 1 << QStringList{"B", "A", "C"} << false;
        QTest::newRow("up by two") << 2 << -2 << QStringList{"C", "A", "B"} << false;
        QTest::newRow("delta zero") << 1 << 0 << unchanged << true;
        QTest::newRow("first up") << 0 << -1 << unchanged << false;
        QTest::newRow("last down") << 2 << 1 << unchanged << false;
    }
    void movingRows()
    {
        QFETCH(int, row);
        QFETCH(int, delta);
        QFETCH(QStringList, order);
        QFETCH(bool, logged);
        AccountList list;
        for (const QString name : {"A", "B", "C"})
            list.addAccount(MinecraftAccount::createOffline(name));
        LogCapture log;
        list.moveAccount(list.index(row), delta);
        QCOMPARE(list.profileNames(), order);
        QCOMPARE(log.contains("AccountList: failed to move account from"), logged);
    }

    void defaultAccountThroughTheModel()
    {
        AccountList list;
        auto alex = MinecraftAccount::createOffline("Alex");
        auto bob = MinecraftAccount::createOffline("Bob");
        list.addAccount(alex);
        list.addAccount(bob);
        QSignalSpy defaultChanged(&list, &AccountList::defaultAccountChanged);
        // An account that is not in the list cannot become its default, and no signal is sent.
        list.setDefaultAccount(MinecraftAccount::createOffline("Stranger"));
        QCOMPARE(defaultChanged.count(), 0);
        QVERIFY(list.setData(list.index(1), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(list.defaultAccount(), bob);
        QCOMPARE(list.data(list.index(1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(list.data(list.index(0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Unchecking a row that is not the default changes nothing but reports success.
        QVERIFY(list.setData(list.index(0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(list.defaultAccount(), bob);
        QVERIFY(list.setData(list.index(1), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!list.defaultAccount());
        // The two signals are from checking Bob and from unchecking him. The stranger and the row
        // that was already unchecked add none.
        QCOMPARE(defaultChanged.count(), 2);
        // The list has two rows, so this index is invalid and setData reports failure.
        QVERIFY(!list.setData(list.index(5), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(list.data(list.index(0, 1), Qt::DisplayRole).toString(), "Offline");
        QCOMPARE(list.data(list.index(0, 2), Qt::DisplayRole).toString(), "Unchecked");
        QCOMPARE(list.data(list.index(0, 0), AccountList::PointerRole).value<MinecraftAccount::Ptr>(), alex);
        QCOMPARE(list.getAccountByProfileName("Bob"), bob);
        // The lookup by name distinguishes upper and lower case.
        QVERIFY(!list.getAccountByProfileName("bob"));
    }

    // The signal marks the changes between idle and busy, not every call. Two begins and two ends
    // give 2, at 0 to 1 and at 1 to 0, and the refused end at zero sends none.
    void activityCountStaysAtZero()
    {
        AccountList list;
        QSignalSpy activity(&list, &AccountList::activityChanged);
        LogCapture log;
        list.endActivity();
        QVERIFY(log.contains("Activity count would become below zero"));
        QVERIFY(!list.isActive());
        list.beginActivity();
        list.beginActivity();
        list.endActivity();
        list.endActivity();
        QCOMPARE(activity.count(), 2);
    }

    void dueAccountsRefreshDefaultFirstWithPauses()
    {
        const QDateTime now = fixedNow;
        AccountList list;
        scheduleFor(list, 60, 400);
        auto b = dueOfflineAccount("B", now);
        auto c = dueOfflineAccount("C", now);
        auto a = dueOfflineAccount("A", now);
        auto notDue = MinecraftAccount::createOffline("Fresh");
        notDue->accountData()->validity = ValidityLevel::Verified;
        notDue->accountData()->yggToken.issuedAt = now;
        // The default is added third, so A coming first below is due to its mark and not to its
        // place in the list.
        for (const auto& account : {b, c, a, notDue})
            list.addAccount(account);
        list.setDefaultAccount(a);

        QElapsedTimer clock;
        clock.start();
        QList<QPair<QString, qint64>> started;
        for (const auto& account : {a, b, c, notDue}) {
            // Keeps the start of each refresh with its time; the call with false at its end is
            // ignored. Fresh is connected too, so that a wrong refresh of it would appear in the
            // order.
            connect(account.get(), &MinecraftAccount::activityChanged, this, [&, account](bool active) {
                if (active)
                    started.append({account->profileName(), clock.elapsed()});
            });
        }
        // A starts inside this call, which is why one start is recorded and the queue holds only B
        // and C. Fresh is not due and is not queued.
        list.fillQueue();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first, "A");
        QCOMPARE(list.refreshQueue(), (QStringList{b->internalId(), c->internalId()}));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 4, 10000);
        QStringList order;
        for (const auto& [name, at] : started)
            order.append(name);
        QCOMPARE(order, (QStringList{"A", "B", "C", "A"}));
        // The pause is 60 ms. A timer that fires 5 % early would end after 57 ms, so 55 leaves a
        // little room for rounding to whole milliseconds.
        QVERIFY2(started[1].second - started[0].second >= 55, "B waits for the pause after A");
        QVERIFY2(started[2].second - started[1].second >= 55, "C waits for the pause after B");
        // After C: the pause, an empty queue, then the long wait before the next pass (timers may fire up
        // to 5 % early).
        QVERIFY2(started[3].second - started[2].second >= 420,
                 qPrintable(QString("the next pass waits for the cycle: %1 %2 %3 %4")
                                .arg(started[0].second)
                                .arg(started[1].second)
                                .arg(started[2].second)
                                .arg(started[3].second)));
    }

    void queueSkipsWhatIsGoneOrNoLongerDue()
    {
        const QDateTime now = fixedNow;
        AccountList list;
        // With pauses of five seconds and no event loop run in this test, whatever starts below
        // was started directly by tryNext.
        scheduleFor(list, 5000, 5000);
        auto removed = dueOfflineAccount("Removed", now);
        auto recovered = dueOfflineAccount("Recovered", now);
        auto due = dueOfflineAccount("Due", now);
        for (const auto& account : {removed, recovered, due})
            list.addAccount(account);
        list.queueRefresh(removed->internalId());
        list.queueRefresh(recovered->internalId());
        list.queueRefresh(recovered->internalId());
        list.queueRefresh(due->internalId());
        // Four requests leave three entries: an account that is already waiting is not queued
        // twice.
        QCOMPARE(list.refreshQueue().size(), 3);
        // The id of the removed account stays in the queue, and the next account stops being due
        // after it was queued. So tryNext has to check both when it takes an id out, and go on to
        // the third.
        list.removeAccount(removed);
        recovered->accountData()->yggToken.issuedAt = now;
        QSignalSpy dueActivity(due.get(), &MinecraftAccount::activityChanged);
        LogCapture log(true);
        list.tryNext();
        QVERIFY(log.contains("not found."));
        QVERIFY(log.contains("(no longer needs refresh)"));
        // The due account started at once, without a pause for the skipped ones.
        QCOMPARE(dueActivity.count(), 2);
        QVERIFY(list.refreshQueue().isEmpty());
    }

    void abortedRefreshKeepsTheChainGoing()
    {
        const QDateTime now = fixedNow;
        AccountList list;
        scheduleFor(list, 30, 60000);
        auto first = dueOfflineAccount("First", now);
        auto second = dueOfflineAccount("Second", now);
        list.addAccount(first);
        list.addAccount(second);
        // The first refresh is aborted as soon as it starts.
        connect(first.get(), &MinecraftAccount::activityChanged, this, [first](bool active) {
            // The task exists by the time the account reports activity, but has not started yet.
            // Connecting to its started signal here makes the abort happen inside the start
            // itself, the earliest point at which it can.
            if (active)
                QObject::connect(first->currentTask().get(), &Task::started, first->currentTask().get(),
                                 [flow = first->currentTask().get()] { flow->abort(); });
        });
        QSignalSpy secondActivity(second.get(), &MinecraftAccount::activityChanged);
        list.fillQueue();
        QVERIFY(!first->isActive());
        // The second account starts after the pause of 30 ms. The next full pass would be 60
        // seconds away, beyond this timeout, so the start can come only from the chain going on
        // after the abort.
        QTRY_COMPARE_WITH_TIMEOUT(secondActivity.count(), 2, 5000);
        QCOMPARE(second->accountState(), AccountState::Ready);
    }

    // The account goes while its refresh waits for a service; the held answer must reach nothing.
    void goneAccountEndsItsRefresh_data()
    {
        // The first column is the request at which the refresh is held, the second the late answer
        // to it, and the third the way the account goes. The rows stop the refresh at three
        // different stages.
        QTest::addColumn<QString>("waitingAt");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("end");
        QTest::newRow("removed while the token is renewed")
            << FakeSignInServices::tokenPath << FakeSignInServices::msaTokenReply() << "remove";
        QTest::newRow("replaced while the Xbox user token is fetched")
            << FakeSignInServices::userAuthPath
            << FakeSignInServices::xTokenReply(FakeSignInServices::userToken, FakeSignInServices::userHash)
            << "replace";
        QTest::newRow("released while the game token is fetched")
            << FakeSignInServices::gameLoginPath
            << QByteArray(R"({"username": "someone", "access_token": "late-SECRET", "expires_in": 86400})")
            << "release";
    }
    void goneAccountEndsItsRefresh()
    {
        QFETCH(QString, waitingAt);
        QFETCH(QByteArray, answer);
        QFETCH(QString, end);
        SignInTestBed bed;
        QVERIFY(bed.started);
        // The answer is delayed by 500 ms. That leaves time to see the request arrive and to let
        // the account go before the reply is there.
        bed.net.server()->route(
            "POST", waitingAt,
            LoopbackHttpServer::Response::ok(answer).header("Content-Type", "application/json").delayed(500));
        AccountList list;
        list.setSignInNetwork(bed.net.context());
        list.setRefreshIntervals({std::chrono::milliseconds(10), std::chrono::milliseconds(60000)});
        MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
        account->setSignInNetwork(bed.net.context());
        AccountData* data = account->accountData();
        data->msaClientId = FakeSignInServices::clientId;
        data->msaToken.refreshToken = "old-refresh";
        data->profile.id = FakeSignInServices::profileId;
        data->profile.name = FakeSignInServices::profileName;
        // Read from the file and not yet confirmed: due for a refresh.
        data->validity = ValidityLevel::Unverified;
        QSignalSpy accountActivity(account.get(), &MinecraftAccount::activityChanged);
        QSignalSpy listActivity(&list, &AccountList::activityChanged);

        // Held as a launch or the refresh chain would hold it.
        AuthFlow::Ptr flow;
        // In this row the account is not put in the list, so the test starts the refresh itself
        // and holds the last reference. In the others the list starts it, and the flow is taken
        // from the account.
        if (end == "release") {
            flow = account->refresh();
            flow->start();
        } else {
            list.addAccount(account);
            list.requestRefresh(account->internalId());
            flow = account->currentTask();
        }
        QVERIFY(flow && flow->isRunning());
        QSignalSpy aborted(flow.get(), &Task::aborted);
        // Waits until the server has the request. Letting the account go sooner would test a
        // refresh that had not yet reached the chosen stage.
        QTRY_COMPARE_WITH_TIMEOUT(bed.net.server()->requestCount(waitingAt), 1, 5000);

        // Becomes null when the account object is destroyed. It shows that the running flow, which
        // the test still holds, does not keep the account alive.
        const QPointer<MinecraftAccount> watch(account.get());
        if (end == "remove") {
            list.removeAccount(account);
        } else if (end == "replace") {
            // The same profile id makes addAccount replace the old account, here while that one is
            // still refreshing.
            auto replacement = MinecraftAccount::createBlankMSA();
            replacement->accountData()->profile.id = FakeSignInServices::profileId;
            list.addAccount(replacement);
            QCOMPARE(list.at(0), replacement);
        }
        account.reset();
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);
        // The held answer arrives, reaches no record and the refresh goes no further.
        const int requests = int(bed.net.server()->requests().size());
        // 800 ms is longer than the delay of 500, so the held answer has come in and a following
        // request would have had time to show up in the count.
        QTest::qWait(800);
        QCOMPARE(int(bed.net.server()->requests().size()), requests);

        QCOMPARE(aborted.count(), 1);
        QVERIFY(!flow->isRunning());
        // Start and end were both reported, although the account went in between. Whoever counts
        // activity, as the list does, gets back to zero.
        QCOMPARE(accountActivity.count(), 2);
        QCOMPARE(accountActivity.last().first().toBool(), false);
        QVERIFY(!list.isActive());
        // In the release row the list took no part, so its spy has no signal to read.
        if (end != "release")
            QCOMPARE(listActivity.last().first().toBool(), false);
    }

    void requestedRefreshJumpsTheQueue()
    {
        AccountList list;
        auto a = MinecraftAccount::createOffline("A");
        auto b = MinecraftAccount::createOffline("B");
        list.addAccount(a);
        list.addAccount(b);
        list.queueRefresh(a->internalId());
        // Makes the list count as busy without a real sign-in, so that the requests below stay in
        // the queue where their order can be seen.
        list.beginActivity();
        list.requestRefresh(b->internalId());
        // While an account signs in, the request only waits at the front.
        QCOMPARE(list.refreshQueue(), (QStringList{b->internalId(), a->internalId()}));
        // A was already waiting behind B. The request moves it to the front and does not add it a
        // second time, so the queue still has two entries.
        list.requestRefresh(a->internalId());
        QCOMPARE(list.refreshQueue(), (QStringList{a->internalId(), b->internalId()}));
    }

    // Takes an account with tokens through loading, refreshing, filling a session, locking, moving
    // and saving, with the log captured throughout, and then looks for the fixture tokens in it. A
    // new step that handles tokens belongs in this block.
    void noTokenReachesTheLog()
    {
        Folder folder;
        QVERIFY(QFile::copy(QUILL_TEST_DATA_DIR "/accounts.json", folder.accounts()));
        LogCapture log(true);
        {
            AccountList list;
            list.setTokenVault(folder.vault());
            list.setListFilePath(folder.accounts(), true);
            list.setRefreshIntervals({std::chrono::milliseconds(1), std::chrono::milliseconds(60000)});
            QVERIFY(list.loadList());
            list.fillQueue();
            QTRY_VERIFY_WITH_TIMEOUT(!list.at(0)->isActive() && !list.at(1)->isActive(), 5000);
            auto session = std::make_shared<AuthSession>();
            list.at(0)->fillSession(session);
            std::optional<UseLock> lock(std::in_place, list.at(0));
            lock.reset();
            // The new order changes the content, so the save below has something to write and logs
            // it.
            list.moveAccount(list.index(0), 1);
            QVERIFY(list.saveList());
        }
        // An empty log would pass the search for secrets without proving anything. The number of
        // lines and the message about writing show that the steps above were in fact captured.
        QVERIFY(log.lines().size() > 10);
        QVERIFY(log.contains("Writing account list to"));
        for (const QString& secret : fixtureSecrets)
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
};

// The moc output is included after the class because the class with Q_OBJECT is defined in this
// source file and not in a header.
QUILL_GUI_TEST(AccountListTest)
#include "AccountListTest.moc"
