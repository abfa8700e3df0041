#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <algorithm>

// Keeps the disk busy the way another program would: dd writing a large file and syncing it, again and again,
// until stopped. Each dd is a child of this process, so stopping leaves nothing running.
class BackgroundWriter : public QObject
{
public:
    explicit BackgroundWriter(QString file) : m_file(std::move(file))
    {
        connect(&m_dd, &QProcess::finished, this, [this] {
            // A dd killed by stop() ran no whole cycle.
            if (!m_running)
                return;
            m_cycleMs = std::clamp<qint64>(m_since.elapsed(), 1, 5000);
            startOne();
        });
    }
    ~BackgroundWriter() override { stop(); }
    Q_DISABLE_COPY_MOVE(BackgroundWriter)

    void start()
    {
        m_running = true;
        startOne();
    }
    // How long the last dd took to fill the cache and sync: one cycle of the writer.
    qint64 cycleMs() const { return m_cycleMs; }
    void stop()
    {
        m_running = false;
        if (m_dd.state() != QProcess::NotRunning) {
            m_dd.kill();
            m_dd.waitForFinished(10000);
        }
        QFile::remove(m_file);
    }

private:
    void startOne()
    {
        m_since.start();
        m_dd.start("dd", {"if=/dev/zero", "of=" + m_file, "bs=1M", "count=256", "conv=fsync", "status=none"});
    }

    QString m_file;
    QProcess m_dd;
    bool m_running = false;
    QElapsedTimer m_since;
    // Until the first dd ends: about what one takes on a fast disk.
    qint64 m_cycleMs = 400;
};
