#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class Resource;

// Reads the images of a folder model's rows on the pool, a few at a time and never two for one row at once, and
// hands each back on the model's thread, so painting a row never waits for its file. An image whose resource
// left the rows or was moved (enabled, disabled) meanwhile is dropped.
class ResourceImageQueue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceImageQueue)
public:
    // Runs on the pool with copies of what it needs; a null image: the resource has none.
    using Read = std::function<QImage()>;
    // Whether the resource is one of the model's rows now.
    using Shown = std::function<bool(const Resource&)>;

    ResourceImageQueue(Shown shown, QObject* parent);

    // Queues the read unless one for the resource's row is queued or running.
    void request(const Resource& resource, Read read);
    bool isPending(const QString& resourceId) const { return m_pending.contains(resourceId); }

    // The form every row image is cached in (64 by 64, expanding), made where it is read so the GUI thread
    // only wraps it.
    static QImage cachedForm(const QImage& image);

signals:
    // For a resource that is still a row, at the file the read was asked for.
    void imageRead(const Resource* resource, const QImage& image);
    // A read ended, stored or dropped; the id is the resource's own now, or the asked one when it is gone. The row
    // may ask again.
    void readEnded(const QString& resourceId);

private:
    struct Job
    {
        QString id;
        QString path;
        QPointer<const Resource> resource;
        Read read;
    };
    void startQueued();
    void landed(const Job& job, const QImage& image);

    const Shown m_shown;
    QSet<QString> m_pending;
    QList<Job> m_queued;
    int m_running = 0;
};
