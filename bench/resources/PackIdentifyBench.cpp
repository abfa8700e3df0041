/*
 * Times three operations on resource packs: identifying an archive no reader accepts, validating a
 * pack whose metadata comes first, and sorting and filtering a model of 1,000 packs through its
 * proxy. The first two work on zips of generated noise and are printed beside a libarchive listing
 * of the same zip; the third builds pack folders, loads them into a model and keeps the longest
 * single call. Measurements go through one helper that runs the work on the calling thread. The
 * limits are printed, not checked.
 */
#include <archive.h>
#include <archive_entry.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "resources/DataPackUtils.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ResourceUtils.h"

namespace {
// A zip of `count` stored entries of noise, `entrySize` bytes each, after the given leading entries.
bool writeNoiseZip(const QString& path, int count, int entrySize, const QList<std::pair<QString, QByteArray>>& first)
{
    archive* out = archive_write_new();
    archive_write_set_format_zip(out);
    archive_write_set_options(out, "zip:compression=store");
    if (archive_write_open_filename(out, path.toLocal8Bit().constData()) != ARCHIVE_OK) {
        archive_write_free(out);
        return false;
    }
    // The declared size has to match the data and be set before the header is written, since the
    // zip writer cuts off data beyond it.
    const auto add = [out](const QString& name, const QByteArray& data) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, data.size());
        archive_write_header(out, entry);
        archive_write_data(out, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    };
    // These go in list order ahead of the noise, so a reader going from front to back meets them
    // first.
    for (const auto& [name, data] : first)
        add(name, data);
    // The buffer is filled in whole 4-byte numbers, so entrySize should be a multiple of 4: 10,000
    // bytes take 2,500 numbers, while a size of 10 would leave the last two bytes zero.
    QByteArray noise(entrySize, '\0');
    QRandomGenerator generator(5);
    for (int i = 0; i < count; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        // The entries are spread over 50 folders and the running number keeps each path unique:
        // entry 123 becomes assets/f23/e123.bin.
        add(QString("assets/f%1/e%2.bin").arg(i % 50).arg(i), noise);
    }
    archive_write_close(out);
    archive_write_free(out);
    return true;
}

// The plain baseline: every entry header read with libarchive, contents skipped.
int listArchive(const QString& path)
{
    // An archive that can't be opened gives 0, and one that breaks off gives the entries read up
    // to there. The tests therefore compare the result with the exact number written before they
    // use the time.
    archive* in = archive_read_new();
    archive_read_support_format_all(in);
    int entries = 0;
    if (archive_read_open_filename(in, path.toLocal8Bit().constData(), 10240) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(in, &entry) == ARCHIVE_OK)
            ++entries;
    }
    archive_read_free(in);
    return entries;
}

// Returns nanoseconds, at least 1 so that a baseline can be divided by. The work runs to its end
// on the calling thread, so on the main thread the result is also how long the event loop was
// held.
qint64 timed(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return qMax<qint64>(1, clock.nsecsElapsed());
}
}  // namespace

// Each private slot is a test with its own temporary directory. Results leave the timed lambdas
// through captured locals, which are checked after the clock has stopped.
class PackIdentifyBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }

    // 50 MB in 5,000 entries that no reader accepts: every reader says no, at most 4 times the listing.
    void identifyRefusedArchive()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("noise.zip");
        QVERIFY(writeNoiseZip(zip, 5000, 10000, {}));
        int entries = 0;
        const qint64 baseline = timed([&] { entries = listArchive(zip); });
        QCOMPARE(entries, 5000);
        // Starts as a value other than the expected one, so the comparison below passes only if
        // identify returned Unknown.
        ModPlatform::ResourceType type = ModPlatform::ResourceType::Mod;
        const qint64 identify = timed([&] { type = ResourceUtils::identify(QFileInfo(zip)); });
        QCOMPARE(type, ModPlatform::ResourceType::Unknown);
        std::printf(
            "identify of a 50 MB zip of 5000 entries: %.2f ms, libarchive listing %.2f ms, ratio %.2f "
            "(at most 4)\n",
            identify / 1e6, baseline / 1e6, double(identify) / double(baseline));
    }

    // 200 MB with "pack.mcmeta" first: the quick read stops at once, at most 0.05 times the listing.
    void quickValidationStopsAtMetadata()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("big.zip");
        // 2,000 entries of 100,000 bytes make the 200 MB. With the leading metadata entry the
        // listing must find 2,001.
        QVERIFY(writeNoiseZip(zip, 2000, 100000,
                              {{"pack.mcmeta", R"({"pack": {"pack_format": 34, "description": "big"}})"}}));
        int entries = 0;
        const qint64 baseline = timed([&] { entries = listArchive(zip); });
        QCOMPARE(entries, 2001);
        bool valid = false;
        const qint64 quick = timed([&] { valid = DataPackUtils::validateResourcePack(QFileInfo(zip)); });
        QVERIFY(valid);
        std::printf(
            "quick validation of a 200 MB resource pack: %.3f ms, libarchive listing %.2f ms, ratio %.4f "
            "(at most 0.05)\n",
            quick / 1e6, baseline / 1e6, double(quick) / double(baseline));
    }

    // 1,000 parsed packs sorted and filtered through the proxy: the longest stall of the event loop.
    void sortAndFilterThousandPacks()
    {
        QTemporaryDir dir;
        QDir folder(dir.filePath("resourcepacks"));
        QVERIFY(folder.mkpath("."));
        for (int i = 0; i < 1000; ++i) {
            QDir pack(folder.filePath(QString("pack%1").arg(i)));
            QVERIFY(pack.mkpath("."));
            // The file closes at the end of each pass, which puts its content on disk before the
            // model reads the folder.
            QFile meta(pack.filePath("pack.mcmeta"));
            QVERIFY(meta.open(QIODevice::WriteOnly));
            meta.write(QString(R"({"pack": {"pack_format": %1, "description": "Pack number %2"}})")
                           .arg(1 + i % 80)
                           .arg(i)
                           .toUtf8());
        }
        ResourcePackFolderModel model(folder, nullptr, false, false);
        QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
        model.update();
        QVERIFY(finished.wait(60000));
        // This loop polls, as processEvents returns at once when nothing is pending. That is fine
        // here, since loading and parsing are not timed.
        while (model.hasPendingParseTasks())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCOMPARE(model.rowCount(), 1000);

        QSortFilterProxyModel* proxy = model.createFilterProxyModel(&model);
        proxy->setSourceModel(&model);
        qint64 longest = 0;
        // Each call changes the column or the order. With dynamic sorting on,
        // QSortFilterProxyModel returns at once when asked for the sort it already has, and
        // nothing would be measured.
        for (const int column : {3, 2, 4}) {
            longest = qMax(longest, timed([&] { proxy->sort(column, Qt::AscendingOrder); }));
            longest = qMax(longest, timed([&] { proxy->sort(column, Qt::DescendingOrder); }));
        }
        // The filters run on the proxy as the loop above left it, sorted by column 4 in descending
        // order. With the six sorts this makes ten timed calls, of which the slowest is printed.
        for (const QString& filter : {QString("1.20"), QString("number 9"), QString("24w"), QString()})
            longest = qMax(longest, timed([&] { proxy->setFilterRegularExpression(filter); }));
        std::printf("sorting and filtering 1000 packs: longest stall %.2f ms (under 100)\n", longest / 1e6);
    }
};

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application object when Qt Gui or Widgets is
// linked, so a machine without a display needs a platform plugin that works there.
QTEST_MAIN(PackIdentifyBench)
#include "PackIdentifyBench.moc"
