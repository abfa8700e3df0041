#pragma once

#include <unistd.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "PlainQtDownloader.h"
#include "filesystem/FileIO.h"

// What a download benchmark measures against: the plain Qt loop and curl fetching the same files with the
// same number of requests in flight. Each returns the time in ms, or -1 when a download failed.
namespace DownloadBaselines {
inline double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

// Runs each measurement once, each round starting with the next one, so none always meets another's leftovers.
inline void inTurns(int round, const QList<std::function<void()>>& measurements)
{
    for (qsizetype i = 0; i < measurements.size(); ++i)
        measurements[(round + i) % measurements.size()]();
}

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

// With syncFiles, every file is also put on disk (one fdatasync each, after the last body arrived) before the
// clock stops: the least a download that keeps its files safe must pay on this disk.
inline qint64 timePlainQt(const QList<QUrl>& urls, int parallel, bool syncFiles = false)
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PlainQtDownloader downloader(&network, urls, dir.path(), parallel);
    QElapsedTimer timer;
    timer.start();
    if (!runPlain(downloader))
        return -1;
    if (syncFiles) {
        for (int i = 0; i < urls.size(); ++i) {
            QFile file(dir.filePath(QString::number(i)));
            if (!file.open(QIODevice::ReadOnly) || ::fdatasync(file.handle()) != 0)
                return -1;
        }
    }
    return timer.elapsed();
}

inline qint64 timePlainQtSynced(const QList<QUrl>& urls, int parallel)
{
    return timePlainQt(urls, parallel, true);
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

// Every download and install may cost at most this many times the plain loop that keeps its files.
constexpr double keepingGoal = 1.1;

// The figure against the plain loop that keeps its files (timePlainQtSyncedAlongside), which the goal is
// measured by, and, for information, against the plain loop that does not; all in ms.
inline QString againstKeepingLoop(const QString& figure, double ms, double keepingMs, double unsyncedMs)
{
    return QString(
               "%1 %2 ms: %3x the plain loop that keeps its files (%4 ms; goal at most %5x), %6x the one "
               "that does not (%7 ms)")
        .arg(figure)
        .arg(ms)
        .arg(ms / std::max(keepingMs, 1.0), 0, 'f', 2)
        .arg(keepingMs)
        .arg(keepingGoal, 0, 'f', 1)
        .arg(ms / std::max(unsyncedMs, 1.0), 0, 'f', 2)
        .arg(unsyncedMs);
}

// Whether `ms` meets the goal against the plain loop that keeps its files.
inline bool meetsKeepingGoal(double ms, double keepingMs)
{
    return ms <= keepingMs * keepingGoal;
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
