#pragma once

#include <unistd.h>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "PlainQtDownloader.h"
#include "filesystem/FileIO.h"
#include "platform/FileFacts.h"
#include "support/KeepFiles.h"
#include "support/Turns.h"

// What a download benchmark measures against: the plain Qt loop and curl fetching the same files with the
// same number of requests in flight. Each returns the time in ms, or -1 when a download failed.
namespace DownloadBaselines {
inline double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

using BenchTurns::inTurns;
using BenchTurns::settleDisk;

// Runs the downloader to its end on a real event loop, as the job gets: QTest::qWaitFor would sleep between its
// looks at the flag. False when it did not end in ten minutes or a download failed.
inline bool runPlain(PlainQtDownloader& downloader)
{
    QEventLoop loop;
    bool done = false;
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    downloader.start([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return done && downloader.failures() == 0;
}

inline qint64 timePlainQt(const QList<QUrl>& urls, int parallel)
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PlainQtDownloader downloader(&network, urls, dir.path(), parallel);
    QElapsedTimer timer;
    timer.start();
    if (!runPlain(downloader))
        return -1;
    return timer.elapsed();
}

// The plain loop whose finished files another thread puts on disk as it goes, one sync of the file system for
// each 16 (and one for the rest at the end): the least a download that keeps its files safe does, without
// anything around it. The clock stops once the last file is on disk.
inline qint64 timePlainQtSyncedAlongside(const QList<QUrl>& urls, int parallel)
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PlainQtDownloader downloader(&network, urls, dir.path(), parallel);
    std::mutex mutex;
    std::condition_variable wake;
    int finishedFiles = 0;
    bool allFinished = false;
    bool syncFailed = false;
    std::thread syncer([&] {
        int synced = 0;
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return allFinished || finishedFiles - synced >= 16; });
            if (finishedFiles == synced)
                break;
            synced = finishedFiles;
            lock.unlock();
            const bool ok = FS::syncFileSystemOf(dir.path());
            lock.lock();
            syncFailed = syncFailed || !ok;
        }
    });
    downloader.setFileDone([&](int) {
        const std::lock_guard lock(mutex);
        ++finishedFiles;
        wake.notify_one();
    });
    QElapsedTimer timer;
    timer.start();
    const bool downloaded = runPlain(downloader);
    {
        const std::lock_guard lock(mutex);
        allFinished = true;
        wake.notify_one();
    }
    syncer.join();
    const qint64 elapsed = timer.elapsed();
    return downloaded && !syncFailed ? elapsed : -1;
}

// The plain loop whose finished files a few other threads put on disk as they come, by the launcher's rule for
// syncing files one by one (syncEachFile): the writing of every finished file started at once, then one
// fdatasync each, four side by side. The files of `leftUnsynced` (indices into `urls`) are left to the system:
// those the work after the download only reads, as an install that keeps them in the download cache does. The keeping
// loop that writes nothing of other programs, which a sync of the whole file system does beside a build or the busy
// disk's own writer. The clock stops once the last file is on disk.
inline qint64 timePlainQtSyncedEach(const QList<QUrl>& urls, int parallel, const QSet<int>& leftUnsynced = {})
{
    constexpr int syncers = 4;
    QTemporaryDir dir;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PlainQtDownloader downloader(&network, urls, dir.path(), parallel);
    std::mutex mutex;
    std::condition_variable wake;
    // Finished files whose writing is not started yet, and those waiting for their sync.
    QStringList finished, started;
    // Syncers starting the writing of files, which the others wait for before they end.
    int starting = 0;
    bool allFinished = false;
    bool syncFailed = false;
    const auto sync = [&] {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock,
                      [&] { return (allFinished && starting == 0) || !finished.isEmpty() || !started.isEmpty(); });
            if (!finished.isEmpty()) {
                const QStringList batch = std::exchange(finished, {});
                ++starting;
                lock.unlock();
                for (const QString& path : batch) {
                    QFile file(path);
                    if (file.open(QIODevice::ReadOnly))
                        Platform::startWritingData(file.handle());
                }
                lock.lock();
                --starting;
                started.append(batch);
                wake.notify_all();
                continue;
            }
            if (started.isEmpty())
                break;
            const QString path = started.takeFirst();
            lock.unlock();
            QFile file(path);
            const bool ok = file.open(QIODevice::ReadOnly) && Platform::syncFileData(file.handle());
            lock.lock();
            syncFailed = syncFailed || !ok;
        }
    };
    std::vector<std::thread> running;
    for (int i = 0; i < syncers; ++i)
        running.emplace_back(sync);
    downloader.setFileDone([&](int index) {
        if (leftUnsynced.contains(index))
            return;
        const std::lock_guard lock(mutex);
        finished.append(dir.filePath(QString::number(index)));
        wake.notify_one();
    });
    QElapsedTimer timer;
    timer.start();
    const bool downloaded = runPlain(downloader);
    {
        const std::lock_guard lock(mutex);
        allFinished = true;
        wake.notify_all();
    }
    for (std::thread& thread : running)
        thread.join();
    const qint64 elapsed = timer.elapsed();
    return downloaded && !syncFailed ? elapsed : -1;
}

// The two plain loops that keep their files, timed one after the other in each round: the one that syncs the
// whole file system as it goes (timePlainQtSyncedAlongside) and the one that syncs each file
// (timePlainQtSyncedEach). Which is faster depends on what else waits to be written on the machine, so a
// figure is taken against the faster of the two. Work the plain loops do after the download (an unpack) is
// timed with each and counted in, and its share told apart.
class KeepingLoops
{
public:
    // Work after a download, keeping what it writes as the loop keeps its files, in ms, or -1 when it failed.
    using Then = std::function<qint64(KeepBy)>;

    // One run of each, the first one taking turns; false when either failed. The loop that syncs each file leaves
    // those of `leftUnsynced` to the system (see timePlainQtSyncedEach); a sync of the whole file system takes
    // them anyway.
    bool measure(const QList<QUrl>& urls, int parallel, const Then& then = {}, const QSet<int>& leftUnsynced = {})
    {
        const auto run = [&](Loop& loop, const std::function<qint64()>& download, KeepBy keep) {
            const qint64 downloaded = download();
            // The download's folder went with its loop: its removal is settled before the work after is timed,
            // whose sync would take it in otherwise.
            if (downloaded >= 0 && then)
                settleDisk();
            loop.add(downloaded, downloaded >= 0 && then ? then(keep) : 0);
        };
        const auto whole = [&] {
            run(
                m_whole, [&] { return timePlainQtSyncedAlongside(urls, parallel); }, KeepBy::FileSystem);
        };
        const auto each = [&] {
            run(
                m_each, [&] { return timePlainQtSyncedEach(urls, parallel, leftUnsynced); }, KeepBy::EachFile);
        };
        if (m_whole.total.size() % 2 == 0) {
            whole();
            settleDisk();
            each();
        } else {
            each();
            settleDisk();
            whole();
        }
        return lastSucceeded();
    }
    bool lastSucceeded() const { return m_whole.lastSucceeded() && m_each.lastSucceeded(); }
    double wholeFileSystemMs() const { return m_whole.medianTotal(); }
    double eachFileMs() const { return m_each.medianTotal(); }
    // The median of the faster loop.
    double fasterMs() const { return std::min(wholeFileSystemMs(), eachFileMs()); }
    // The faster loop's median download and median work after it, named.
    QString fasterShares(const QString& downloadName, const QString& thenName) const
    {
        const Loop& faster = wholeFileSystemMs() <= eachFileMs() ? m_whole : m_each;
        return QString("%1 %2 ms + %3 %4 ms")
            .arg(downloadName)
            .arg(faster.download.isEmpty() ? -1 : median(faster.download))
            .arg(thenName)
            .arg(faster.then.isEmpty() ? -1 : median(faster.then));
    }

private:
    struct Loop
    {
        QList<qint64> total, download, then;
        void add(qint64 downloaded, qint64 after)
        {
            download.append(downloaded);
            then.append(after);
            total.append(downloaded < 0 || after < 0 ? -1 : downloaded + after);
        }
        bool lastSucceeded() const { return !total.isEmpty() && total.last() >= 0; }
        double medianTotal() const { return total.isEmpty() ? -1 : median(total); }
    };
    Loop m_whole;
    Loop m_each;
};

// Every download and install may cost at most this many times the faster plain loop that keeps its files.
constexpr double keepingGoal = 1.1;

// The figure against the faster plain loop that keeps its files, which the goal is measured by, with both loops
// named, and, for information, against the plain loop that does not; all in ms.
inline QString againstKeepingLoop(const QString& figure, double ms, const KeepingLoops& keeping, double unsyncedMs)
{
    const double faster = keeping.fasterMs();
    return QString(
               "%1 %2 ms: %3x the faster plain loop that keeps its files (goal at most %4x; syncing the file "
               "system %5 ms, syncing each file %6 ms), %7x the one that does not (%8 ms)")
        .arg(figure)
        .arg(ms)
        .arg(ms / std::max(faster, 1.0), 0, 'f', 2)
        .arg(keepingGoal, 0, 'f', 1)
        .arg(keeping.wholeFileSystemMs())
        .arg(keeping.eachFileMs())
        .arg(ms / std::max(unsyncedMs, 1.0), 0, 'f', 2)
        .arg(unsyncedMs);
}

// Whether `ms` meets the goal against the faster plain loop that keeps its files.
inline bool meetsKeepingGoal(double ms, const KeepingLoops& keeping)
{
    return ms <= keeping.fasterMs() * keepingGoal;
}

// How fast this disk takes data now: `bytes` written to a new file and fdatasync'd, in bytes per ms, or -1.
// A download that puts that many bytes on disk cannot end sooner than bytes / rate, however it overlaps.
inline double diskWriteRate(qint64 bytes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("rate"));
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 7919 >> 3);
    QElapsedTimer timer;
    timer.start();
    for (qint64 written = 0; written < bytes; written += block.size()) {
        // Each block differs, so nothing below can share or skip them.
        block[0] = char(written >> 20);
        if (file.write(block) != block.size())
            return -1;
    }
    if (!file.flush() || ::fdatasync(file.handle()) != 0)
        return -1;
    return double(bytes) / double(std::max<qint64>(timer.elapsed(), 1));
}

// The disk's own time for `bytes` now, one synced write of them, in ms, or -1: files that must be on disk when a
// download ends cannot all be there sooner, however it overlaps.
inline qint64 diskFloorMs(qint64 bytes)
{
    const double rate = diskWriteRate(bytes);
    return rate > 0 ? qint64(double(bytes) / rate) : -1;
}

// For information beside a figure that puts `bytes` on disk.
inline QString againstDiskFloor(qint64 bytes, double floorMs, double ms)
{
    return QString("disk floor for the %1 MiB: %2 ms, one synced write of them in each round (%3x the floor)")
        .arg(bytes >> 20)
        .arg(floorMs)
        .arg(ms / std::max(floorMs, 1.0), 0, 'f', 2);
}

inline qint64 timeCurl(const QString& curl, const QList<QUrl>& urls, int parallel)
{
    QTemporaryDir dir;
    QFile config(dir.filePath("urls.txt"));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    for (int i = 0; i < urls.size(); ++i)
        config.write("url = \"" + urls[i].toEncoded() + "\"\noutput = \"" + dir.filePath(QString::number(i)).toUtf8() +
                     "\"\n");
    config.close();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(curl, {"--silent", "--fail", "--parallel", "--parallel-max", QString::number(parallel), "--noproxy",
                         "*", "-K", config.fileName()});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    return timer.elapsed();
}
}  // namespace DownloadBaselines
