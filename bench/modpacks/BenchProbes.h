#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTimer>

#include <algorithm>

// Measures the longest gap between ticks of a 5 ms timer while it lives.
class PackStallProbe
{
public:
    PackStallProbe()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// `bsdtar -xf archive` in `folder`; its time in ms, or -1 when it failed.
inline qint64 timeBsdtar(const QString& archive, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start("bsdtar", {"-xf", archive});
    process.waitForFinished(600000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? timer.elapsed() : -1;
}

inline void warmPageCache(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty()) {
        }
}

inline double medianOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}
