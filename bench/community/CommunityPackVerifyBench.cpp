/*
 * Generates a pack of random files with a matching installer record, then measures checking it in
 * two ways. The first case times verifyManagedFiles against one sha256sum process given all the
 * paths. The second constructs a QuillmerePack over the same kind of folder and lets a timer
 * record how long the event loop goes without a beat until the pack reports a change. Both rely on
 * the pack hash being the same 64 letters in the record and in what the checker is given.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "InstanceFixture.h"
#include "InstancesLoadedHere.h"
#include "archive/Hashing.h"
#include "community/pack/QuillmerePack.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "settings/SettingsObject.h"

// The community pack's check of its managed files against sha256sum over the same files: 1,000 files of
// 400 MiB in all. Target: at most 1.2 times sha256sum's time. The start-up check runs on the pool: the event
// loop never stalls for more than 100 ms meanwhile.
namespace {
constexpr int fileCount = 1000;
// Integer division by fileCount gives files of 419,430 bytes, so the real total is 400 bytes under
// 400 MiB.
constexpr qint64 totalBytes = 400LL << 20;

double medianOf(QList<qint64> values)
{
    // Works on a copy and needs at least one value; for the three rounds here it returns the
    // second smallest.
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

// Random files under mods/ and the installer record naming each with its digest; the pack hash is "a"s.
bool writePack(const QString& game, QStringList* files)
{
    // QFile does not create missing folders, so mods/ has to exist before the first file is
    // opened.
    QDir().mkpath(game + "/mods");
    QRandomGenerator generator(11);
    QByteArray block(int(totalBytes / fileCount), Qt::Uninitialized);
    QJsonObject cached;
    for (int i = 0; i < fileCount; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        // File 0 gets the name quillmere.jar and the others are numbered from 1, so file 7 is
        // mods/mod-7.jar with the record key mods/mod-7.pw.toml.
        const QString location = i == 0 ? QString("mods/quillmere.jar") : QString("mods/mod-%1.jar").arg(i);
        QFile file(QDir(game).filePath(location));
        if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
            return false;
        // Paths are stored in creation order; the start-up case relies on having entries 0 and 1.
        files->append(file.fileName());
        const QString key = i == 0 ? QString("mods/quillmere.pw.toml") : QString("mods/mod-%1.pw.toml").arg(i);
        // The digest is taken from the block in memory, the same bytes just written, so the record
        // matches the disk without reading the file back.
        cached[key] = QJsonObject{
            {"cachedLocation", location},
            {"optionValue", true},
            {"linkedFileHash",
             QJsonObject{{"type", "sha256"},
                         {"value", QString(QCryptographicHash::hash(block, QCryptographicHash::Sha256).toHex())}}}};
    }
    const QJsonObject record{{"packFileHash", QJsonObject{{"type", "sha256"}, {"value", QString(64, 'a')}}},
                             {"cachedSide", "client"},
                             {"cachedFiles", cached}};
    QFile file(QDir(game).filePath("packwiz.json"));
    // The record is written last, after every file it names, and a failure to open or write it
    // makes the whole function return false.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(record).toJson()) > 0;
}
}  // namespace

class CommunityPackVerifyBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verifyManagedFilesAgainstSha256sum()
    {
        if (QStandardPaths::findExecutable("sha256sum").isEmpty())
            QSKIP("sha256sum not installed");
        QTemporaryDir dir;
        QStringList files;
        QVERIFY(writePack(dir.path(), &files));
        QProcess warm;  // warms the page cache
        warm.setStandardOutputFile(QProcess::nullDevice());
        warm.start("cat", files);
        QVERIFY(warm.waitForFinished(300000));

        QList<qint64> ours, theirs;
        for (int round = 0; round < 3; ++round) {
            QProcess tool;
            // The digests are thrown away: the tool is here for its time, and its exit code shows
            // whether it could read the files.
            tool.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            tool.start("sha256sum", files);
            QVERIFY(tool.waitForFinished(300000) && tool.exitCode() == 0);
            theirs.append(timer.elapsed());

            timer.restart();
            QString error;
            // The hash passed in must equal the packFileHash that writePack recorded. A failed
            // check stops the test with the checker's own message, so a quick refusal can't count
            // as a good time.
            QVERIFY2(QuillmerePack::verifyManagedFiles(dir.path(), QByteArray(64, 'a'), &error, false),
                     qPrintable(error));
            ours.append(timer.elapsed());
        }
        // Below 1 means faster than the tool: 330 ms against 300 ms gives 1.1, which is within the
        // limit.
        const double ratio = medianOf(ours) / medianOf(theirs);
        qInfo().noquote() << QString("1,000 managed files, 400 MiB: sha256sum %1 ms, verifyManagedFiles %2 ms, %3x")
                                 .arg(medianOf(theirs))
                                 .arg(medianOf(ours))
                                 .arg(ratio, 0, 'f', 2);
        QVERIFY2(ratio <= 1.2, "more than 1.2 times sha256sum's time");
    }

    void startupCheckLeavesTheEventLoopFree()
    {
        InstanceFixture fixture;
        SettingsObject* settings = fixture.globalSettings();
        // Registers the keys with empty defaults before the instance id and pack hash are set
        // further down.
        for (const char* key : {"QuillmereInstanceId", "QuillmerePackVersion", "QuillmerePackHash", "Language"})
            settings->getOrRegisterSetting(key, QString());
        fixture.makeInstance("quillmere", {{"name", "Quillmere Beta"}});
        InstanceList instances(settings, fixture.instancesPath());
        // The instance is looked up by id right after this and used without a null check, so the
        // list has to be loaded first.
        loadInstancesHere(instances);
        const QString game = instances.getInstanceById("quillmere")->gameRoot();
        QStringList files;
        QVERIFY(writePack(game, &files));
        // Copies of the first two pack files serve as the installer jars; the digests handed to
        // the pack below are computed from the same two originals.
        QFile::copy(files.at(0), QDir(game).filePath("packwiz-installer-bootstrap.jar"));
        QFile::copy(files.at(1), QDir(game).filePath("packwiz-installer.jar"));
        settings->set("QuillmereInstanceId", "quillmere");
        settings->set("QuillmerePackHash", QString(64, 'a'));
        QNetworkAccessManager network;

        // A 10 ms heartbeat: the largest gap between two beats is the longest stall.
        QElapsedTimer sinceBeat;
        qint64 longest = 0;
        QTimer heartbeat;
        // restart() returns the time since the last beat and starts the next gap in one step. With
        // an idle loop the gaps are about 10 ms, so the reported stall includes that normal
        // interval.
        connect(&heartbeat, &QTimer::timeout, [&] { longest = std::max(longest, sinceBeat.restart()); });
        QElapsedTimer total;
        total.start();
        // Has to run before the first restart(), since an elapsed timer that was never started
        // gives no defined reading.
        sinceBeat.start();
        heartbeat.start(10);
        QuillmerePack pack({settings,
                            &network,
                            &instances,
                            QUrl("http://127.0.0.1:9"),
                            [] { return true; },
                            {},
                            {Hashing::hash(files.at(0), Hashing::Sha256), Hashing::hash(files.at(1), Hashing::Sha256)}},
                           nullptr);
        // The heartbeat can't fire while the constructor holds this thread, so that stretch is
        // added by hand. It also includes hashing the two jars for the arguments above.
        longest = std::max(longest, sinceBeat.restart());
        QSignalSpy changed(&pack, &QuillmerePack::changed);
        // wait() runs an event loop, which is what lets the heartbeat tick and queued results
        // arrive. The pack is expected to be verified once this first change has been seen.
        QVERIFY(changed.wait(300000));
        QVERIFY2(pack.isVerified(), qPrintable(pack.statusText()));
        qInfo().noquote() << QString("start-up check of 400 MiB: %1 ms, longest event-loop stall %2 ms")
                                 .arg(total.elapsed())
                                 .arg(longest);
        QVERIFY2(longest <= 100, "the event loop stalled for more than 100 ms");
    }
};

QTEST_GUILESS_MAIN(CommunityPackVerifyBench)
#include "CommunityPackVerifyBench.moc"
