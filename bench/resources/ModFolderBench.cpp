/*
 * Generates folders of jars in temporary directories, times how fast ModFolderModel and ModUtils
 * read them, and prints the figures, for two of the tests beside a plain libarchive listing of the
 * same jars. writeJar makes the input, listEntries is the baseline, and loadAndParse drives a
 * model through its update and parses while a timer records how long the event loop was held up.
 * The limits in the printed lines are only text: the QVERIFY and QCOMPARE checks look at counts
 * and content, not at times.
 */
#include <archive.h>
#include <archive_entry.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "resources/ModUtils.h"

namespace {
// A jar of `size` bytes of stored noise in a few entries, with its Fabric descriptor first or last.
bool writeJar(const QString& path, const QString& id, const QStringList& depends, qint64 size, bool descriptorFirst)
{
    // Each dependency becomes a pair such as "m7":"*", and the pairs are joined with commas. An
    // empty list leaves "depends" as an empty object.
    QStringList entries;
    for (const QString& dependency : depends)
        entries << QString("\"%1\":\"*\"").arg(dependency);
    const QByteArray descriptor = QString("{\"schemaVersion\":1,\"id\":\"%1\",\"version\":\"1\",\"depends\":{%2}}")
                                      .arg(id, entries.join(','))
                                      .toUtf8();
    archive* out = archive_write_new();
    archive_write_set_format_zip(out);
    // Stored entries keep the jar's size close to the bytes put in, whatever the data.
    archive_write_set_options(out, "zip:compression=store");
    if (archive_write_open_filename(out, path.toLocal8Bit().constData()) != ARCHIVE_OK) {
        archive_write_free(out);
        return false;
    }
    // The order is fixed by libarchive: the entry needs its name, type and size before the header
    // is written, and the data follows the header. The zip writer takes no more data than the size
    // declared.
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
    if (descriptorFirst)
        add("fabric.mod.json", descriptor);
    constexpr qint64 chunk = 16 * 1024;
    QByteArray noise(int(chunk), '\0');
    // A new generator with the same seed in each call gives every jar the same sequence of noise,
    // so runs can be compared.
    QRandomGenerator generator(7);
    // The size is rounded up to whole chunks: 50 * 1024 bytes make four entries of 16 KiB, and
    // 1024 bytes still make one. The counter keeps the entry names apart.
    for (qint64 written = 0, i = 0; written < size; written += chunk, ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        add(QString("data/c%1.class").arg(i), noise);
    }
    if (!descriptorFirst)
        add("fabric.mod.json", descriptor);
    // Closing writes the zip's central directory, so it has to come after the last entry.
    archive_write_close(out);
    archive_write_free(out);
    return true;
}

// The plain baseline: every entry header of the jar read with libarchive, contents skipped.
int listEntries(const QString& path)
{
    // Asking for the next header skips the data of the entry before it. The entry belongs to the
    // reader, so it isn't freed here. A jar that can't be opened counts as 0 entries, which is why
    // the callers check the totals.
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

// Loads and parses the folder; the longest gap between two ticks of a 5 ms timer meanwhile goes to `stall`.
qint64 loadAndParse(ModFolderModel& model, qint64* stall)
{
    QElapsedTimer tick;
    qint64 longest = 0;
    QTimer timer;
    timer.setInterval(5);
    // restart() returns the milliseconds since the last tick. On a free loop the gap stays near 5,
    // so that and not 0 is the floor of the result; a handler that holds the loop for 40 ms shows
    // up as at least 40.
    QObject::connect(&timer, &QTimer::timeout, [&] { longest = qMax(longest, tick.restart()); });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    timer.start();
    QSignalSpy finished(&model, &ResourceFolderModel::updateFinished);
    model.update();
    // wait() runs an event loop for at most ten minutes, which lets the timer tick and queued
    // results arrive while the load runs. The parses may go on after updateFinished, hence the
    // second loop.
    finished.wait(600000);
    // Waits for the parses' results without spinning: the ticker wakes the loop every 5 ms, and a spinning loop
    // would take a core from the parses.
    while (model.hasPendingParseTasks())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // One more pass, so that events posted while the last result was handled still count in the
    // time.
    QCoreApplication::processEvents();
    const qint64 elapsed = clock.elapsed();
    timer.stop();
    if (stall)
        *stall = longest;
    return elapsed;
}
}  // namespace

// QTest runs the private slots in the order they are declared, after initTestCase. Each test
// builds its own temporary folder, removed when the slot returns, so no files pass from one test
// to the next.
class ModFolderBench : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Drops Qt's log messages for the rest of the run, which keeps them from mixing with the
        // printed results.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }

    // 2,000 jars of 50 KiB with the descriptor last, against listing the same jars with libarchive.
    void manySmallJars()
    {
        QTemporaryDir dir;
        QDir folder(dir.filePath("mods"));
        // QTemporaryDir makes only the outer directory; "mods" is just a path until this call.
        QVERIFY(folder.mkpath("."));
        constexpr int jars = 2000;
        for (int i = 0; i < jars; ++i)
            QVERIFY(writeJar(folder.filePath(QString("m%1.jar").arg(i)), QString("m%1").arg(i), {}, 50 * 1024, false));

        QElapsedTimer clock;
        clock.start();
        int entries = 0;
        for (const QFileInfo& jar : folder.entryInfoList({"*.jar"}, QDir::Files))
            entries += listEntries(jar.filePath());
        // At least 1, so the ratio below can't divide by zero.
        const qint64 baseline = qMax<qint64>(1, clock.elapsed());
        // Four noise entries and a descriptor make five per jar, 10,000 in all. Jars that failed
        // to open would add nothing.
        QVERIFY(entries > jars);

        ModFolderModel model(folder, nullptr, false, false);
        qint64 stall = 0;
        const qint64 loaded = loadAndParse(model, &stall);
        QCOMPARE(model.rowCount(), jars);
        QVERIFY(model.allMods().last()->valid());
        std::printf(
            "2000 jars of 50 KiB: load and parse %lld ms, libarchive listing %lld ms, ratio %.2f (at most "
            "1.5); longest event-loop stall %lld ms\n",
            qlonglong(loaded), qlonglong(baseline), double(loaded) / double(baseline), qlonglong(stall));
    }

    // A 100 MB jar with its descriptor first: the pass stops at once.
    void bigJarDescriptorFirst()
    {
        QTemporaryDir dir;
        const QString jar = dir.filePath("big.jar");
        QVERIFY(writeJar(jar, "big", {}, 100 * 1000 * 1000, true));
        QElapsedTimer clock;
        clock.start();
        // 100,000,000 bytes in chunks of 16,384 give 6,104 noise entries and the descriptor, well
        // above 1,000.
        QVERIFY(listEntries(jar) > 1000);
        // Nanoseconds, unlike the millisecond clocks of the folder tests, as a parse that stops
        // early can take less than a millisecond.
        const qint64 baseline = qMax<qint64>(1, clock.nsecsElapsed());
        clock.restart();
        // The braces matter: with parentheses this line would declare a function named mod that
        // takes a QFileInfo.
        Mod mod{QFileInfo(jar)};
        QVERIFY(ModUtils::process(mod, ModUtils::ProcessingLevel::Complete));
        const qint64 parsed = clock.nsecsElapsed();
        QCOMPARE(mod.mod_id(), "big");
        std::printf(
            "100 MB jar, descriptor first: parse %.2f ms, libarchive listing %.2f ms, ratio %.4f (at most "
            "0.05)\n",
            parsed / 1e6, baseline / 1e6, double(parsed) / double(baseline));
    }

    // The event loop stays free while 300 jars of 2 MB parse.
    void stallWhileBigJarsParse()
    {
        QTemporaryDir dir;
        QDir folder(dir.filePath("mods"));
        QVERIFY(folder.mkpath("."));
        // Each jar gets 123 noise entries ahead of its descriptor, so the folder takes about 600
        // MB of temporary space.
        for (int i = 0; i < 300; ++i)
            QVERIFY(writeJar(folder.filePath(QString("m%1.jar").arg(i)), QString("m%1").arg(i), {}, 2 * 1000 * 1000,
                             false));
        ModFolderModel model(folder, nullptr, false, false);
        qint64 stall = 0;
        const qint64 loaded = loadAndParse(model, &stall);
        QCOMPARE(model.rowCount(), 300);
        std::printf("300 jars of 2 MB: load and parse %lld ms, longest event-loop stall %lld ms (under 100)\n",
                    qlonglong(loaded), qlonglong(stall));
    }

    // The graph of 2,000 mods with 5 dependencies each, rebuilt when the parses end.
    void graphOfManyMods()
    {
        QTemporaryDir dir;
        QDir folder(dir.filePath("mods"));
        QVERIFY(folder.mkpath("."));
        constexpr int mods = 2000;
        for (int i = 0; i < mods; ++i) {
            QStringList depends;
            // Mod 0 needs m7, m14, m21, m28 and m35; mod 1999 wraps round to m6, m13, m20, m27 and
            // m34. The offsets are distinct and below 2,000, so no mod needs itself or names
            // another twice.
            for (int d = 1; d <= 5; ++d)
                depends << QString("m%1").arg((i + d * 7) % mods);
            QVERIFY(writeJar(folder.filePath(QString("m%1.jar").arg(i)), QString("m%1").arg(i), depends, 1024, true));
        }
        ModFolderModel model(folder, nullptr, false, false);
        loadAndParse(model, nullptr);
        QCOMPARE(model.allMods().first()->requiresCount(), 5);
        // Rebuild alone: a reload that changes nothing still runs it, with no parse to wait for.
        qint64 stall = 0;
        const qint64 reloaded = loadAndParse(model, &stall);
        // The same five offsets apply to every mod, so each is also needed by exactly five others,
        // whichever comes first in the list.
        QCOMPARE(model.allMods().first()->requiredByCount(), 5);
        std::printf(
            "graph of 2000 mods with 5 dependencies: reload and rebuild %lld ms, longest event-loop stall %lld "
            "ms (under 100)\n",
            qlonglong(reloaded), qlonglong(stall));
    }
};

// A QCoreApplication is enough: the timers and queued results need an event loop but no GUI.
QTEST_GUILESS_MAIN(ModFolderBench)
#include "ModFolderBench.moc"
