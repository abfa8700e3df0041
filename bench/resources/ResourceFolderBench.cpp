/*
 * Measures a folder model's first load with metadata, and the writing and reading back of metadata
 * files, each against the same kind of work done with plain Qt and toml++. project and version
 * make matching records from one number, parseAll is the parsing half of both baselines, and
 * median condenses the rounds. In each round the measured code and its baseline run one after the
 * other, so a slow spell of the machine tends to touch both. The goals are printed and not
 * checked.
 */
#include <toml++/toml.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "modplatform/PlatformRegistry.h"
#include "modplatform/packwiz/Packwiz.h"
#include "resources/LocalResourceUpdateTask.h"
#include "resources/ResourceFolderModel.h"

namespace {
// The printed summaries spell out 2,000 files and 500 writes as text, so a change to these two
// numbers has to be made there as well.
constexpr int folderFiles = 2000;
constexpr int metadataWrites = 500;
constexpr int rounds = 5;

// Takes a copy, so the caller's list keeps its order. Five rounds give index 2, the third
// smallest; an even count would give the upper of the two middle values. The list must not be
// empty.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Use the same number here and in version: project(3) has the slug mod-3 and version(3) the file
// mod-3.jar.
ModPlatform::IndexedPack project(int i)
{
    ModPlatform::IndexedPack pack;
    pack.projectId = QString("project%1").arg(i);
    pack.slug = QString("mod-%1").arg(i);
    pack.name = QString("Mod number %1").arg(i);
    return pack;
}

ModPlatform::IndexedVersion version(int i)
{
    ModPlatform::IndexedVersion file;
    file.fileId = QString("version%1").arg(i);
    file.fileName = QString("mod-%1.jar").arg(i);
    // One arg() call fills both places, as it replaces every occurrence of the lowest marker.
    file.downloadUrl = QString("https://cdn.modrinth.invalid/data/%1/mod-%1.jar").arg(i);
    file.hashAlgorithm = "sha512";
    // 128 characters is the length of a SHA-512 digest in hex. It is a filler, not the digest of
    // the files the tests write.
    file.hash = QString(128, 'a');
    file.gameVersions = {"1.20.1", "1.20"};
    file.loaders = ModPlatform::Fabric;
    file.versionNumber = "1.0.0";
    file.dependencies = {{QString("dep%1").arg(i), ModPlatform::DependencyType::REQUIRED, {}}};
    return file;
}

// Counts the files that have an "update" table, so metadata that parses but lacks it fails the
// comparison. QCOMPARE returns from this function only: the test is marked as failed, but the
// caller runs on.
void parseAll(const QDir& index, int expected)
{
    int parsed = 0;
    for (const QFileInfo& file : index.entryInfoList({"*.pw.toml"}, QDir::Files)) {
        QFile input(file.filePath());
        input.open(QIODevice::ReadOnly);
        const QByteArray content = input.readAll();
        // The view doesn't copy the bytes, so content has to live until the parse is done.
        const toml::table table = toml::parse(std::string_view(content.constData(), size_t(content.size())));
        parsed += table.contains("update") ? 1 : 0;
    }
    QCOMPARE(parsed, expected);
}
}  // namespace

// Both tests collect microseconds per round in two lists and compare the medians, so a single slow
// round doesn't decide the ratio.
class ResourceFolderBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }

    // The first load of 2,000 files with 2,000 metadata files, against listing the folder and parsing the metadata
    // with toml++; and the longest the event loop waited while the load ran and its result was applied.
    void firstLoad()
    {
        QTemporaryDir dir;
        const QDir folder(dir.filePath("mods"));
        const QDir index(folder.filePath(".index"));
        for (int i = 0; i < folderFiles; ++i) {
            QFile file(folder.filePath(QString("mod-%1.jar").arg(i)));
            // The folder must exist before the file is opened. Only the first pass creates it;
            // later calls find it there and succeed.
            QDir().mkpath(folder.path());
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(4096, 'x'));
            QVERIFY(Packwiz::V1::updateModIndex(
                index,
                Packwiz::V1::createModFormat(index, project(i), version(i), ModPlatform::PlatformRegistry::builtIn()),
                ModPlatform::PlatformRegistry::builtIn()));
        }

        QList<qint64> baseline;
        QList<qint64> loads;
        qint64 longestStall = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            // A new QDir each round, because a QDir object keeps the listing it has read and would
            // answer from memory the next time.
            QDir listing(folder.path());
            // Folders are asked for too, but hidden entries are not. On Unix that leaves out
            // .index, so the count is just the 2,000 files.
            listing.setFilter(QDir::Readable | QDir::NoDotAndDotDot | QDir::Files | QDir::Dirs);
            listing.setSorting(QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
            QCOMPARE(listing.entryInfoList().size(), folderFiles);
            parseAll(index, folderFiles);
            baseline << timer.nsecsElapsed() / 1000;

            // A new model each round makes every load a first load.
            ResourceFolderModel model(folder, nullptr, true, false);
            QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
            QElapsedTimer sinceTick;
            qint64 stall = 0;
            QTimer ticker;
            ticker.setInterval(1);
            // Each tick takes the time since the last one, in whole milliseconds. Work that keeps
            // the loop busy delays the tick and so shows as a longer gap.
            connect(&ticker, &QTimer::timeout, this, [&] { stall = std::max(stall, sinceTick.restart()); });
            timer.restart();
            sinceTick.start();
            ticker.start();
            QVERIFY(model.update());
            QVERIFY(finished.wait(60000));
            loads << timer.nsecsElapsed() / 1000;
            ticker.stop();
            // Counts the stretch since the last tick as well. If applying the result held the loop
            // for 30 ms and the wait then ended, no further tick would have recorded it.
            stall = std::max(stall, sinceTick.elapsed());
            longestStall = std::max(longestStall, stall);
            QCOMPARE(model.rowCount(), folderFiles);
        }
        const double ratio = double(median(loads)) / double(median(baseline));
        std::printf(
            "2,000 files and 2,000 metadata files, medians of %d rounds: first load %lld us, QDir listing and "
            "toml++ parse %lld us, ratio %.2f (goal <= 1.5); longest event loop stall %lld ms (goal < 100)\n",
            rounds, median(loads), median(baseline), ratio, longestStall);
    }

    // 500 metadata writes, each looking its project up by id first, and a full read back, against a toml++ parse
    // of the files and 500 plain QSaveFile writes.
    void fiveHundredMetadataWrites()
    {
        QList<qint64> baseline;
        QList<qint64> writes;
        for (int round = 0; round < rounds; ++round) {
            // A new directory each round means the writes start without metadata from the round
            // before.
            QTemporaryDir dir;
            const QDir index(dir.filePath("mods/.index"));
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < metadataWrites; ++i) {
                QVERIFY(LocalResourceUpdateTask::writeNow(index, project(i), version(i),
                                                          ModPlatform::PlatformRegistry::builtIn()));
            }
            // The read back is part of the measured time. Each file must give a valid entry, so
            // the count also shows that 500 separate files were written.
            int read = 0;
            for (const QString& name : index.entryList({"*.pw.toml"}, QDir::Files))
                read += Packwiz::V1::getIndexForMod(index, name, ModPlatform::PlatformRegistry::builtIn()).isValid()
                            ? 1
                            : 0;
            QCOMPARE(read, metadataWrites);
            writes << timer.nsecsElapsed() / 1000;

            const QDir plain(dir.filePath("plain"));
            QDir().mkpath(plain.path());
            // Read before the clock restarts, so it isn't charged to the baseline. The name
            // follows from the slug of project(0), and the same bytes then serve for all 500 plain
            // writes.
            const QByteArray content = readAny(index, "mod-0.pw.toml");
            timer.restart();
            parseAll(index, metadataWrites);
            for (int i = 0; i < metadataWrites; ++i) {
                QSaveFile file(plain.filePath(QString("mod-%1.pw.toml").arg(i)));
                file.open(QIODevice::WriteOnly);
                file.write(content);
                // QSaveFile writes to a temporary file and moves it into place here; without
                // commit() the content would be dropped.
                QVERIFY(file.commit());
            }
            baseline << timer.nsecsElapsed() / 1000;
        }
        const double ratio = double(median(writes)) / double(median(baseline));
        std::printf(
            "500 metadata writes with look-up by id and a read back, medians of %d rounds: %lld us, toml++ parse "
            "and 500 QSaveFile writes %lld us, ratio %.2f (goal <= 2)\n",
            rounds, median(writes), median(baseline), ratio);
    }

private:
    // Kept out of the slots section, because QTest would take a private slot for a test.
    static QByteArray readAny(const QDir& index, const QString& name)
    {
        QFile file(index.filePath(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

// Runs with a QCoreApplication, whose event loop serves the ticker and the waiting signal spy.
QTEST_GUILESS_MAIN(ResourceFolderBench)
#include "ResourceFolderBench.moc"
