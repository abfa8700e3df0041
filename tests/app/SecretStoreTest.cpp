#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ScopedEnvironment.h"
#include "SecretKeyRead.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "app/SecretStore.h"
#include "filesystem/FileIO.h"

namespace {
// The key read or made on the pool, as the launcher has it before its first seal; false when that never ended.
bool prepared(SecretStore& store)
{
    bool done = false;
    QObject receiver;
    store.prepare(&receiver, [&done] { done = true; });
    return QTest::qWaitFor([&done] { return done; }, 10000);
}
}  // namespace

class SecretStoreTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sealsAndOpensWithPrivateKey()
    {
        QTemporaryDir home;
        const QString keyPath = home.filePath("config/quillmere-launcher/user.key");
        SecretStore store(keyPath);
        QVERIFY(!store.isReady());
        QVERIFY(prepared(store));
        QVERIFY(store.isReady());
        const QString sealed = store.seal("s3cr3tXYZ", "ProxyPass");
        QVERIFY(SecretStore::isSealed(sealed));
        QVERIFY(!sealed.contains("s3cr3tXYZ"));
        QCOMPARE(store.open(sealed, "ProxyPass"), std::optional<QString>("s3cr3tXYZ"));
        QVERIFY(store.seal("s3cr3tXYZ", "ProxyPass") != sealed);

        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(keyPath).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(info.st_size, 32);

        // A second store over the same key file opens what the first sealed.
        SecretStore again(keyPath);
        QVERIFY(secretKeyReadAhead(again));
        QCOMPARE(again.open(sealed, "ProxyPass"), std::optional<QString>("s3cr3tXYZ"));
        QCOMPARE(again.open(store.seal(QString(), "ModrinthToken"), "ModrinthToken"), std::optional<QString>(""));
    }

    void refusesWhatItCannotVouchFor()
    {
        QTemporaryDir home;
        SecretStore store(home.filePath("a/user.key"));
        QVERIFY(prepared(store));
        const QString sealed = store.seal("token-value", "ModrinthToken");

        QVERIFY(!store.open(sealed, "FlameKeyOverride"));
        QString altered = sealed;
        altered[altered.size() - 3] = altered.at(altered.size() - 3) == 'A' ? 'B' : 'A';
        QVERIFY(!store.open(altered, "ModrinthToken"));
        QVERIFY(!store.open("token-value", "ModrinthToken"));

        SecretStore otherUser(home.filePath("b/user.key"));
        QVERIFY(prepared(otherUser));
        otherUser.seal("x", "x");
        QVERIFY(!otherUser.open(sealed, "ModrinthToken"));
    }

    void unusableKeyFileIsSetAsideAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readableByOthers");
        QTest::newRow("readable by others") << QByteArray(32, 'k') << true;
        QTest::newRow("too short") << QByteArray(5, 'k') << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void unusableKeyFileIsSetAsideAndReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readableByOthers);
        QTemporaryDir home;
        const QString keyPath = home.filePath("user.key");
        writeFixtureFile(keyPath, content);
        QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner |
                                           (readableByOthers ? QFile::ReadOther : QFile::Permissions()));
        {
            // Reading never replaces the key.
            SecretStore reader(keyPath);
            QVERIFY(secretKeyReadAhead(reader));
            QVERIFY(!reader.open("sealed:v1:AAAA", "ProxyPass"));
            QCOMPARE(readFixtureFile(keyPath), content);
        }
        SecretStore store(keyPath);
        QVERIFY(prepared(store));
        const QString sealed = store.seal("secret", "ProxyPass");
        QVERIFY(SecretStore::isSealed(sealed));
        QCOMPARE(readFixtureFile(keyPath + ".broken"), content);
        QCOMPARE(QFileInfo(keyPath).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QCOMPARE(readFixtureFile(keyPath).size(), 32);
        SecretStore again(keyPath);
        QVERIFY(secretKeyReadAhead(again));
        QCOMPARE(again.open(sealed, "ProxyPass"), std::optional<QString>("secret"));
    }

    void fifoInPlaceOfTheKeyDoesNotHang()
    {
        QTemporaryDir home;
        const QString keyPath = home.filePath("user.key");
        QCOMPARE(::mkfifo(QFile::encodeName(keyPath).constData(), 0600), 0);
        SecretStore store(keyPath);
        QVERIFY(prepared(store));
        QVERIFY(SecretStore::isSealed(store.seal("secret", "ProxyPass")));
        QVERIFY(QFileInfo(keyPath).isFile());
    }

    void concurrentFirstUseAgreesOnOneKey()
    {
        // Launchers starting together must never see a half-written key file: each one either creates the
        // key or reads the complete one.
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir home;
            const QString keyPath = home.filePath("config/user.key");
            constexpr int storeCount = 8;
            std::vector<std::unique_ptr<SecretStore>> stores;
            for (int i = 0; i < storeCount; ++i)
                stores.push_back(std::make_unique<SecretStore>(keyPath));
            std::atomic<int> ready{0};
            QStringList sealed(storeCount);
            std::vector<std::thread> threads;
            for (int i = 0; i < storeCount; ++i) {
                threads.emplace_back([&, i] {
                    ++ready;
                    while (ready.load() < storeCount) {
                    }
                    sealed[i] = stores[i]->seal("value", "ProxyPass");
                });
            }
            for (auto& thread : threads)
                thread.join();
            SecretStore reader(keyPath);
            QVERIFY(secretKeyReadAhead(reader));
            for (int i = 0; i < storeCount; ++i)
                QCOMPARE(reader.open(sealed.at(i), "ProxyPass"), std::optional<QString>("value"));
        }
    }

    // Where no key can be had (a file stands where its folder should be), the preparation on the pool says so:
    // sealing then gives nothing at once, without trying the disk again on the calling thread.
    void aKeyThatCannotBeHadLeavesTheStoreReadyToRefuse()
    {
        QTemporaryDir home;
        writeFixtureFile(home.filePath("config"), "not a folder");
        SecretStore store(home.filePath("config/user.key"));
        QVERIFY(prepared(store));
        QVERIFY(store.isReady());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("secret is not stored"));
        QCOMPARE(store.seal("secret", "ProxyPass"), QString());
    }

    // Each folder made for a new key has its name on disk before the key is published, and the key's own name
    // before anything is sealed under it: a crash could otherwise take the key away from what was saved sealed.
    // A folder that cannot be put on disk leaves no key to seal under.
    void theKeyAndItsFoldersAreOnDiskBeforeAnythingIsSealed_data()
    {
        QTest::addColumn<bool>("syncs");
        QTest::newRow("synced") << true;
        QTest::newRow("sync failed") << false;
    }
    void theKeyAndItsFoldersAreOnDiskBeforeAnythingIsSealed()
    {
        QFETCH(bool, syncs);
        QTemporaryDir home;
        const QString keyPath = home.filePath("a/b/user.key");
        // Written on the pool while the key is made, read once the preparation ended.
        auto synced = std::make_shared<QStringList>();
        SecretStore store(keyPath, [synced, keyPath, syncs](const QString& folder) {
            *synced << QString(QFileInfo::exists(keyPath) ? "after the key: " : "before the key: ") + folder;
            return syncs;
        });
        QVERIFY(prepared(store));
        // The first folder that cannot be put on disk ends the making.
        const QStringList expected{"before the key: " + QDir(home.path()).absolutePath(),
                                   "before the key: " + home.filePath("a"), "after the key: " + home.filePath("a/b")};
        QCOMPARE(*synced, syncs ? expected : expected.first(1));
        QCOMPARE(QFileInfo::exists(keyPath), syncs);
        if (!syncs)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("secret is not stored"));
        QCOMPARE(SecretStore::isSealed(store.seal("secret", "ProxyPass")), syncs);
    }

    // The key read ahead on the pool serves every copy of the store; an open on the main thread before it lands
    // reads the key there (the check catches it), after it landed reads nothing, also when there was no key.
    void opensOnTheMainThreadAfterTheReadAhead_data()
    {
        QTest::addColumn<bool>("keyExists");
        QTest::newRow("a key") << true;
        QTest::newRow("no key yet") << false;
    }
    void opensOnTheMainThreadAfterTheReadAhead()
    {
        QFETCH(bool, keyExists);
        QTemporaryDir home;
        const QString keyPath = home.filePath("user.key");
        QString sealed = "sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        if (keyExists) {
            SecretStore maker(keyPath);
            QVERIFY(prepared(maker));
            sealed = maker.seal("secret", "ProxyPass");
        }
        SecretStore store(keyPath);
        const SecretStore copy = store;
        bool toldWhenRead = false;
        QObject receiver;
        store.whenOpenable(&receiver, [&toldWhenRead] { toldWhenRead = true; });
        QVERIFY(!toldWhenRead);
        QVERIFY(secretKeyReadAhead(store));
        QTRY_VERIFY_WITH_TIMEOUT(toldWhenRead, 10000);
        SecretStore opener = copy;
        QCOMPARE(opener.open(sealed, "ProxyPass"), keyExists ? std::optional<QString>("secret") : std::nullopt);
        // Once looked for, it is openable at once.
        bool told = false;
        opener.whenOpenable(&receiver, [&told] { told = true; });
        QVERIFY(told);
    }

    void defaultKeyLivesInConfigHome()
    {
        ScopedEnvironment environment;
        environment.set("XDG_CONFIG_HOME", "/tmp/cfg-home");
        QCOMPARE(SecretStore::defaultKeyPath(), QString("/tmp/cfg-home/quillmere-launcher/user.key"));
        environment.unset("XDG_CONFIG_HOME");
        QCOMPARE(SecretStore::defaultKeyPath(), QDir::homePath() + "/.config/quillmere-launcher/user.key");
    }
};

QUILL_TEST(SecretStoreTest)
#include "SecretStoreTest.moc"
