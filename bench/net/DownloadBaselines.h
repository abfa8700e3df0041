#pragma once

#include <unistd.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "PlainQtDownloader.h"

// What a download benchmark measures against: the plain Qt loop and curl fetching the same files with the
// same number of requests in flight. Each returns the time in ms, or -1 when a download failed.
namespace DownloadBaselines {
inline double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

// With syncFiles, every file is also put on disk (one fdatasync each, after the last body arrived) before the
// clock stops: the least a download that keeps its files safe must pay on this disk.
inline qint64 timePlainQt(const QList<QUrl>& urls, int parallel, bool syncFiles = false)
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PlainQtDownloader downloader(&network, urls, dir.path(), parallel);
    // A real event loop, as the job gets: QTest::qWaitFor would sleep between its looks at the flag.
    QEventLoop loop;
    bool done = false;
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    downloader.start([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    if (!done || downloader.failures() > 0)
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
