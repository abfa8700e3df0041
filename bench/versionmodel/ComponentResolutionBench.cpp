/*
 * Times how long a PackProfile takes to resolve five listed components over loopback HTTP with
 * nothing cached. The fake server is filled once and the pack file written once; each of the 15
 * rounds then gets a new data folder, metadata context and profile. The clock runs from the reload
 * until its task has finished, and the checks on the outcome and on the requests come after it has
 * been read. The published packages and the listed components must agree in uid and version,
 * because the request checks build their paths from the list.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

#include "ComponentTestData.h"
#include "FakeMetaServer.h"
#include "LoopbackHttpServer.h"
#include "MetaTestEnvironment.h"
#include "meta/MetaContext.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackProfile.h"
#include "versionmodel/PackProfileOwner.h"

namespace {
// An instance folder holding only its pack file.
class BenchInstance final : public PackProfileOwner
{
public:
    QString componentsRoot() const override { return m_dir.path(); }
    QString componentsLogName() const override { return "Bench"; }
    RuntimeContext componentsRuntimeContext() const override { return {}; }
    QString jarModsDir() const override { return m_dir.filePath("jarmods"); }
    QString getLocalLibraryPath() const override { return m_dir.filePath("libraries"); }
    bool isGameRunning() const override { return false; }
    // Dereferences the pointer unchecked, so metadata must be set before a profile built on this
    // instance asks for the index.
    Meta::Index* metadataIndex() const override { return metadata->metadataIndex(); }

    // False if the file cannot be opened or fewer bytes than the whole text were accepted.
    bool writePack(const QJsonArray& components) const
    {
        QFile file(m_dir.filePath("ovx-pack.json"));
        const QByteArray text = packOf(components);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // Set to each run's environment before the list resolves.
    Meta::Context* metadata = nullptr;

private:
    QTemporaryDir m_dir;
};

// A game with its library set, mappings, a loader and a library the loader needs, each with some libraries
// of its own so the documents have a realistic size.
void publishFiveComponents(FakeMetaServer& meta)
{
    // The requirements form a chain: the loader needs the mappings and the test library, the
    // mappings need the game, and the game needs LWJGL.
    const struct
    {
        QString uid;
        QString name;
        QString version;
        QJsonArray requirements;
    } packages[] = {
        {"net.minecraft", "Minecraft", "1.20.1", {requirement("org.lwjgl3", {}, "3.3.1")}},
        {"org.lwjgl3", "LWJGL 3", "3.3.1", {}},
        {"net.fabricmc.intermediary", "Intermediary Mappings", "1.20.1", {requirement("net.minecraft", "1.20.1")}},
        {"net.fabricmc.fabric-loader",
         "Fabric Loader",
         "0.14.21",
         {requirement("net.fabricmc.intermediary"), requirement("test.library", "1.0")}},
        {"test.library", "Test Library", "1.0", {}},
    };
    for (const auto& package : packages) {
        meta.addPackage(package.uid, package.name);
        QJsonArray libraries;
        // 40 libraries for each package, 200 in all, with names such as
        // org.example.test.library:lib0:1.0. The uid in the group keeps names of different
        // packages apart.
        for (int i = 0; i < 40; ++i)
            libraries.append(QJsonObject{{"name", QString("org.example.%1:lib%2:1.0").arg(package.uid).arg(i)}});
        FakeMetaServer::VersionEntry entry;
        entry.version = package.version;
        entry.recommended = true;
        entry.requirements = package.requirements;
        entry.component = {{"name", package.name}, {"libraries", libraries}};
        meta.addVersion(package.uid, entry);
    }
    meta.publish();
}

// Serves both as the pack file's content and as the list of expected requests. A version changed
// here has to be changed in publishFiveComponents() as well.
QJsonArray fiveListedComponents()
{
    auto listed = [](const QString& uid, const QString& version, bool dependencyOnly) {
        return QJsonObject{{"uid", uid}, {"version", version}, {"dependencyOnly", dependencyOnly}};
    };
    return {listed("org.lwjgl3", "3.3.1", true), listed("net.minecraft", "1.20.1", false),
            listed("net.fabricmc.intermediary", "1.20.1", true), listed("test.library", "1.0", true),
            listed("net.fabricmc.fabric-loader", "0.14.21", false)};
}
}  // namespace

// Resolving an instance against the metadata server from a cold cache: the index, the five version lists
// and the five version files, each fetched once per run.
class ComponentResolutionBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolveFiveComponentsFromAColdCache()
    {
        LoopbackHttpServer http;
        QVERIFY(http.start());
        FakeMetaServer meta(&http);
        publishFiveComponents(meta);
        BenchInstance instance;
        QVERIFY(instance.writePack(fiveListedComponents()));

        // Each round's cold cache is made and removed outside its clock.
        std::vector<qint64> rounds;
        for (int round = 0; round < 15; ++round) {
            QTemporaryDir data;
            MetaTestEnvironment environment(data.path(), meta.baseUrl());
            // The instance outlives the rounds but the environment does not, so the pointer is
            // replaced before this round's profile is created.
            instance.metadata = environment.context();
            PackProfile profile(&instance);
            // The request counts below are per round, so what earlier rounds asked for has to be
            // forgotten first.
            http.clearLog();
            QElapsedTimer clock;
            clock.start();
            QVERIFY(profile.reload(Net::Mode::Online).success);
            const auto task = profile.getCurrentTask();
            QVERIFY(task);
            QSignalSpy finished(task.get(), &Task::finished);
            // A task that is already finished will not signal again, and waiting for it would run
            // into the 30 second limit; hence the state is looked at first.
            QVERIFY(task->isFinished() || finished.wait(30000));
            rounds.push_back(clock.nsecsElapsed());
            QVERIFY2(task->wasSuccessful(), qPrintable(task->failReason()));
            QCOMPARE(profile.rowCount(), 5);

            // 1 index + 5 version lists + 5 version files = 11. A higher total means something was
            // fetched twice or needlessly, and the checks below tell which file it was.
            QCOMPARE(meta.totalRequests(), 11);
            QCOMPARE(meta.requestCount("index.json"), 1);
            for (const auto& component : fiveListedComponents()) {
                const QString uid = component.toObject().value("uid").toString();
                const QString version = component.toObject().value("version").toString();
                QCOMPARE(meta.requestCount(uid + "/index.json"), 1);
                QCOMPARE(meta.requestCount(uid + '/' + version + ".json"), 1);
            }
        }
        // With 15 sorted rounds the median is the element at index 15 / 2 = 7, which leaves seven
        // on either side.
        std::sort(rounds.begin(), rounds.end());
        qInfo().noquote() << QString("five components resolved from a cold cache: median %1 ms of %2 rounds")
                                 .arg(rounds[rounds.size() / 2] / 1e6, 0, 'f', 2)
                                 .arg(rounds.size());
    }
};

QTEST_GUILESS_MAIN(ComponentResolutionBench)
#include "ComponentResolutionBench.moc"
