#pragma once

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>

// Keeps the disk busy the way another program would: dd writing a large file and syncing it, again and again,
// until stopped. Each dd is a child of this process, so stopping leaves nothing running.
class BackgroundWriter : public QObject
{
public:
    explicit BackgroundWriter(QString file) : m_file(std::move(file))
    {
        connect(&m_dd, &QProcess::finished, this, [this] {
            if (m_running)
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
        m_dd.start("dd", {"if=/dev/zero", "of=" + m_file, "bs=1M", "count=256", "conv=fsync", "status=none"});
    }

    QString m_file;
    QProcess m_dd;
    bool m_running = false;
};
