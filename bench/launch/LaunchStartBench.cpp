#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "FakeGameJar.h"
#include "GameInstanceFixture.h"
#include "accounts/MinecraftAccount.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"
#include "settings/SettingsObject.h"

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
    AuthSession::Ptr m_session = std::make_shared<AuthSession>();

    // Milliseconds until the game's first line; -1 when the launch failed or took over a minute.
    qint64 launchOnce()
    {
        QElapsedTimer clock;
        clock.start();
        auto task = m_instance->createLaunchTask(m_session, nullptr, nullptr);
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
        return task->wasSuccessful() ? started : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_game.isValid(), qPrintable(m_game.error()));
        m_fixture = std::make_unique<GameFixture>();
        m_fixture->globalSettings()->set("JavaPath", m_game.java());
        m_instance = m_fixture->open("bench", {{"name", "Bench"}});
        const QString root = m_instance->instanceRoot();
        const QJsonObject patch{{"formatVersion", 1},
                                {"uid", "net.minecraft"},
                                {"version", "1.20.1"},
                                {"name", "Minecraft"},
                                {"type", "release"},
                                {"mainClass", FakeGameJar::mainClass},
                                {"minecraftArguments", "--username ${auth_player_name}"},
                                {"mainJar", QJsonObject{{"name", "net.example:fake-game:1"}, {"OVX-hint", "local"}}}};
        writeBytes(root + "/patches/net.minecraft.json", QJsonDocument(patch).toJson());
        writeBytes(root + "/ovx-pack.json",
                   QJsonDocument(QJsonObject{{"formatVersion", 1},
                                             {"components", QJsonArray{QJsonObject{{"uid", "net.minecraft"}}}}})
                       .toJson());
        QDir().mkpath(m_instance->getLocalLibraryPath());
        QVERIFY(QFile::copy(m_game.path(), m_instance->getLocalLibraryPath() + "/fake-game-1.jar"));
        MinecraftAccount::createOffline("Alex")->fillSession(m_session);
        m_session->launch_mode = LaunchMode::Offline;
        // The first launch probes Java and settles everything that later launches reuse.
        QVERIFY(launchOnce() >= 0);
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
};

QTEST_GUILESS_MAIN(LaunchStartBench)
#include "LaunchStartBench.moc"
