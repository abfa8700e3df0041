#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "ArchiveFixture.h"
#include "FakeGameJar.h"
#include "GameInstanceFixture.h"
#include "accounts/MinecraftAccount.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"
#include "settings/SettingsObject.h"
#include "support/StallMeter.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackProfile.h"

namespace {
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
}  // namespace

// From the launch request to the entry jar reading "launch", with everything in place from an earlier
// launch: the component list resolved from disk, the Java probe stored, the libraries present. The game
// printing its first line marks the moment, since it runs only once the entry has read the go.
class LaunchStartBench : public QObject
{
    Q_OBJECT

    FakeGameJar m_game;
    std::unique_ptr<GameFixture> m_fixture;
    std::unique_ptr<MinecraftInstance> m_instance;
    // The same game with a native library and a jar mod: its natives are unpacked and its jar built.
    std::unique_ptr<MinecraftInstance> m_modded;
    AuthSession::Ptr m_session = std::make_shared<AuthSession>();

    // The game's version file, as the instance's own patch.
    static void writeGame(MinecraftInstance& instance, bool withNativesAndJarMod)
    {
        const QString root = instance.instanceRoot();
        QJsonObject patch{{"formatVersion", 1},
                          {"uid", "net.minecraft"},
                          {"version", "1.20.1"},
                          {"name", "Minecraft"},
                          {"type", "release"},
                          {"mainClass", FakeGameJar::mainClass},
                          {"minecraftArguments", "--username ${auth_player_name}"},
                          {"mainJar", QJsonObject{{"name", "net.example:fake-game:1"}, {"OVX-hint", "local"}}}};
        if (withNativesAndJarMod) {
            patch["libraries"] = QJsonArray{QJsonObject{{"name", "net.example:natives:1"},
                                                        {"natives", QJsonObject{{"linux", "natives-linux"}}},
                                                        {"OVX-hint", "local"}}};
            patch["jarMods"] = QJsonArray{QJsonObject{{"name", "org.example:jarmod:1"}, {"OVX-hint", "local"}}};
        }
        writeBytes(root + "/patches/net.minecraft.json", QJsonDocument(patch).toJson());
        writeBytes(root + "/ovx-pack.json",
                   QJsonDocument(QJsonObject{{"formatVersion", 1},
                                             {"components", QJsonArray{QJsonObject{{"uid", "net.minecraft"}}}}})
                       .toJson());
    }

    // Milliseconds until the game's first line; -1 when the launch failed or took over a minute. `stall`, when
    // given, takes the longest event-loop stall of the launch.
    qint64 launchOnce(MinecraftInstance* instance = nullptr, qint64* stall = nullptr)
    {
        if (!instance)
            instance = m_instance.get();
        StallMeter meter(1, Qt::PreciseTimer);
        meter.start();
        QElapsedTimer clock;
        clock.start();
        auto task = instance->createLaunchTask(m_session, nullptr, nullptr);
        QObject::connect(task.get(), &LaunchTask::requestProgress, task.get(), &LaunchTask::proceed,
                         Qt::QueuedConnection);
        QObject::connect(task.get(), &LaunchTask::readyForLaunch, task.get(), &LaunchTask::proceed,
                         Qt::QueuedConnection);
        qint64 started = -1;
        QObject::connect(task->getLogModel().get(), &QAbstractItemModel::rowsInserted, task.get(), [&] {
            if (started < 0 && task->getLogModel()->toPlainText().contains("FAKE GAME"))
                started = clock.elapsed();
        });
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        if (finished.isEmpty() && !finished.wait(60000))
            return -1;
        if (stall)
            *stall = meter.stop();
        return task->wasSuccessful() ? started : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_game.isValid(), qPrintable(m_game.error()));
        m_fixture = std::make_unique<GameFixture>();
        m_fixture->globalSettings()->set("JavaPath", m_game.java());
        m_instance = m_fixture->open("bench", {{"name", "Bench"}});
        writeGame(*m_instance, false);
        QDir().mkpath(m_instance->getLocalLibraryPath());
        QVERIFY(QFile::copy(m_game.path(), m_instance->getLocalLibraryPath() + "/fake-game-1.jar"));

        m_modded = m_fixture->open("modded", {{"name", "Modded"}});
        writeGame(*m_modded, true);
        QDir().mkpath(m_modded->getLocalLibraryPath());
        QVERIFY(QFile::copy(m_game.path(), m_modded->getLocalLibraryPath() + "/fake-game-1.jar"));
        // The natives are named for the Java the launch finds; the same 64-bit one is assumed here.
        m_modded->settings()->set("JavaArchitecture", "64");
        m_modded->settings()->set("JavaRealArchitecture", "amd64");
        m_modded->updateRuntimeContext();
        PackProfile* components = m_modded->getPackProfile();
        QVERIFY(components->reload(Net::Mode::Offline).success);
        QTRY_VERIFY_WITH_TIMEOUT(!components->getCurrentTask() || components->getCurrentTask()->isFinished(), 30000);
        const QStringList natives = m_modded->getNativeJars();
        const QStringList jarMods = m_modded->getJarModFiles();
        QCOMPARE(natives.size(), 1);
        QCOMPARE(jarMods.size(), 1);
        // About the size of a game's native libraries.
        QList<ArchiveFixture::Entry> libraries;
        for (int i = 0; i < 24; ++i)
            libraries.append(
                ArchiveFixture::file(QString("liblwjgl%1.so").arg(i), QByteArray(512 * 1024, char('a' + i))));
        QDir().mkpath(QFileInfo(natives.first()).absolutePath());
        QDir().mkpath(QFileInfo(jarMods.first()).absolutePath());
        QVERIFY(ArchiveFixture::write(natives.first(), libraries));
        QVERIFY(ArchiveFixture::write(jarMods.first(), {ArchiveFixture::file("bench/Patched.class", "patched")}));
        MinecraftAccount::createOffline("Alex")->fillSession(m_session);
        m_session->launch_mode = LaunchMode::Offline;
        // The first launch probes Java and settles everything that later launches reuse.
        QVERIFY(launchOnce() >= 0);
        QVERIFY(launchOnce(m_modded.get()) >= 0);
    }

    void launchRequestToGameStart()
    {
        qint64 total = 0;
        int runs = 0;
        QBENCHMARK
        {
            const qint64 elapsed = launchOnce();
            QVERIFY(elapsed >= 0);
            total += elapsed;
            ++runs;
        }
        qInfo("launch request to the game's start: %lld ms on average over %d launches", total / runs, runs);
    }

    // The same with natives to unpack and a jar mod, whose built jar is kept from the earlier launch; beside
    // the time, the longest event-loop stall of a launch (goal: 16 ms).
    void launchWithNativesAndAJarMod()
    {
        qint64 total = 0;
        qint64 longestStall = 0;
        int runs = 0;
        QBENCHMARK
        {
            qint64 stall = 0;
            const qint64 elapsed = launchOnce(m_modded.get(), &stall);
            QVERIFY(elapsed >= 0);
            total += elapsed;
            longestStall = std::max(longestStall, stall);
            ++runs;
        }
        qInfo(
            "with natives and a jar mod: %lld ms on average over %d launches; longest event-loop stall %lld ms "
            "(goal 16 ms)",
            total / runs, runs, longestStall);
    }
};

QTEST_GUILESS_MAIN(LaunchStartBench)
#include "LaunchStartBench.moc"
