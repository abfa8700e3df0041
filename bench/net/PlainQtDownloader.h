#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <functional>

// The floor a download job is measured against: Qt's own network manager with a fixed number of requests in
// flight, each body written to its file as it comes, with nothing else around it.
class PlainQtDownloader
{
public:
    PlainQtDownloader(QNetworkAccessManager* network, QList<QUrl> urls, QString folder, int parallel)
        : m_network(network), m_urls(std::move(urls)), m_folder(std::move(folder)), m_parallel(parallel)
    {}

    // Calls done once every request has finished.
    void start(std::function<void()> done)
    {
        m_done = std::move(done);
        while (m_running < m_parallel && m_next < m_urls.size())
            startOne(m_next++);
        if (m_running == 0)
            m_done();
    }
    int failures() const { return m_failures; }
    // Called with each file's index once its body is written and closed.
    void setFileDone(std::function<void(int)> fileDone) { m_fileDone = std::move(fileDone); }

private:
    void startOne(int index)
    {
        ++m_running;
        QNetworkReply* reply = m_network->get(QNetworkRequest(m_urls[index]));
        auto* file = new QFile(QDir(m_folder).filePath(QString::number(index)), reply);
        if (!file->open(QIODevice::WriteOnly))
            ++m_failures;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, file] { file->write(reply->readAll()); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, file, index] {
            file->write(reply->readAll());
            file->close();
            if (reply->error() != QNetworkReply::NoError)
                ++m_failures;
            if (m_fileDone)
                m_fileDone(index);
            reply->deleteLater();
            --m_running;
            // From the event loop, as a job would: the finished reply still holds its connection here, and a
            // request sent now would open a new one.
            QMetaObject::invokeMethod(
                m_network,
                [this] {
                    if (m_next < m_urls.size())
                        startOne(m_next++);
                    else if (m_running == 0)
                        m_done();
                },
                Qt::QueuedConnection);
        });
    }

    QNetworkAccessManager* m_network;
    QList<QUrl> m_urls;
    QString m_folder;
    int m_parallel;
    int m_next = 0;
    int m_running = 0;
    int m_failures = 0;
    std::function<void()> m_done;
    std::function<void(int)> m_fileDone;
};
