#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "FakeGameJar.h"
#include "FakeGameRelease.h"
#include "FakeMetaServer.h"
#include "LauncherProcess.h"
#include "LoopbackHttpServer.h"

// From the start of the launcher program with "--launch" to the game's first action, with everything in place
// from an earlier launch, against plain `java` starting the same main class with the same class path and
// memory options, in interleaved rounds. The game stamps the wall clock first thing, so both runs end at the
// same point. Once with a few assets, once with the some 4,000 objects of a game's asset index, which every
// launch checks. Goal: the median overhead is at most 50 ms, and no more with servers that answer late.
namespace {
constexpr int g_rounds = 9;
// A metadata server and object store a short way off over the internet.
constexpr int g_distantServerMs = 50;

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const QString g_libraryPath = "org/example/bench-lib/1.0/bench-lib-1.0.jar";
}  // namespace

class LaunchProgramBench : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeGameRelease::Setup> m_setup;

    QString gameFolder() const { return m_setup->gameFolder(); }

    // Runs the program to its end while this thread's event loop serves it; ms from its start to the game's
    // stamp, or -1.
    qint64 untilStamp(QProcess& process, const QString& program, const QStringList& arguments, const QString& stamp)
    {
        QFile::remove(stamp);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        // The loop turns all the while: the launcher's requests are answered from it, and QTest::qWait would
        // leave each up to 5 ms unanswered between its passes.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        process.start(program, arguments);
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        const QByteArray stamped = readBytes(stamp);
        if (process.state() != QProcess::NotRunning || stamped.isEmpty())
            return -1;
        return stamped.toLongLong() - start;
    }

    qint64 launcherRun()
    {
        QProcess process;
        QProcessEnvironment env = m_setup->home.environment();
        // As a player's start: the launcher's own log level, not the debug lines the tests ask for.
        env.remove("QT_LOGGING_RULES");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        return untilStamp(process, launcherProgramPath(), {"--dir", m_setup->data, "--launch", "bench"},
                          gameFolder() + "/fake-game-stamp.txt");
    }

    qint64 plainJavaRun()
    {
        QProcess process;
        const QString work = m_setup->home.path("plain");
        QDir().mkpath(work);
        process.setWorkingDirectory(work);
        process.setStandardOutputFile(QProcess::nullDevice());
        const QString classPath = QStringList{m_setup->data + "/libraries/" + g_libraryPath,
                                              m_setup->data + "/libraries/" + FakeGameRelease::gameJarPath}
                                      .join(':');
        return untilStamp(
            process, m_setup->game->java(),
            {"-Xms512m", "-Xmx1024m", "-cp", classPath, FakeGameJar::mainClass, "--stamp", "--username", "Alex"},
            work + "/fake-game-stamp.txt");
    }

    // Interleaved rounds of both runs; prints the medians and answers the median overhead, none when a run
    // failed.
    std::optional<double> measureRounds(const QString& setting)
    {
        QList<double> launcher, plain, overheads;
        for (int round = 0; round < g_rounds; ++round) {
            qint64 ours = -1, java = -1;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    ours = launcherRun();
                else
                    java = plainJavaRun();
            }
            if (ours <= 0 || java <= 0)
                return std::nullopt;
            launcher.append(double(ours));
            plain.append(double(java));
            overheads.append(double(ours - java));
        }
        const double overhead = median(overheads);
        qInfo().noquote() << QString(
                                 "start to the game's first action%1, medians of %2 interleaved rounds: launcher %3 "
                                 "ms, plain java %4 ms, overhead %5 ms (rounds %6-%7 ms; goal at most 50 ms)")
                                 .arg(setting)
                                 .arg(g_rounds)
                                 .arg(median(launcher))
                                 .arg(median(plain))
                                 .arg(overhead)
                                 .arg(*std::min_element(overheads.begin(), overheads.end()))
                                 .arg(*std::max_element(overheads.begin(), overheads.end()));
        return overhead;
    }

private Q_SLOTS:
    void launchOverheadOverPlainJava_data()
    {
        QTest::addColumn<int>("assetCount");
        QTest::newRow("a few assets") << 200;
        QTest::newRow("a game's assets") << 4000;
    }
    void launchOverheadOverPlainJava()
    {
        QFETCH(int, assetCount);
        if (!QFileInfo(launcherProgramPath()).isExecutable())
            QSKIP("the launcher program is not built");
        m_setup = std::make_unique<FakeGameRelease::Setup>();
        QMap<QString, QByteArray> assets;
        for (int i = 0; i < assetCount; ++i)
            assets.insert(QString("bench/%1.txt").arg(i), QByteArray::number(i).repeated(50));
        const QString failed = m_setup->start({"--stamp --username ${auth_player_name}", "org.example:bench-lib:1.0",
                                               g_libraryPath, "bench-assets", assets},
                                              "bench", "Bench", "MinMemAlloc=512\nMaxMemAlloc=1024\n");
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The first launch downloads everything; the plain run needs its class path in place.
        QVERIFY(launcherRun() > 0);
        QVERIFY(QFileInfo::exists(m_setup->data + "/libraries/" + FakeGameRelease::gameJarPath));
        QVERIFY(plainJavaRun() > 0);
        // What a launch with everything in place still asks the server.
        m_setup->http.clearLog();
        QVERIFY(launcherRun() > 0);
        QStringList asked;
        for (const LoopbackHttpServer::Request& request : m_setup->http.requests())
            asked.append(request.path);
        qInfo().noquote() << "one launch asks:" << asked.join(' ');

        const QString assetsNote = QString(", %1 assets").arg(QLocale(QLocale::English).toString(assetCount));
        const std::optional<double> overhead = measureRounds(assetsNote);
        QVERIFY2(overhead, "a launch failed");
        // Loopback answers at once; a player's servers are some way off, and a launch must not wait for them.
        m_setup->http.route("GET", "/v1/index.json",
                            LoopbackHttpServer::Response::ok(m_setup->meta->indexFile()).delayed(g_distantServerMs));
        m_setup->http.route(
            "GET", "/store/indexes/bench-assets.json",
            LoopbackHttpServer::Response::ok(readBytes(m_setup->data + "/assets/indexes/bench-assets.json"))
                .delayed(g_distantServerMs));
        const std::optional<double> distant =
            measureRounds(assetsNote + QString(", servers answering after %1 ms").arg(g_distantServerMs));
        QVERIFY2(distant, "a launch failed");
        QVERIFY2(*overhead <= 50 && *distant <= 50, "more than 50 ms over plain java");
    }
};

QTEST_GUILESS_MAIN(LaunchProgramBench)
#include "LaunchProgramBench.moc"
