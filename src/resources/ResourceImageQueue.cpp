#include "ResourceImageQueue.h"

#include "resources/Resource.h"
#include "tasks/GuardedPoolRun.h"

namespace {
// Leaves most of the pool to the rest of the launcher while a long folder is first painted.
constexpr int g_readsAtOnce = 2;
}  // namespace

ResourceImageQueue::ResourceImageQueue(Shown shown, QObject* parent) : QObject(parent), m_shown(std::move(shown)) {}

QImage ResourceImageQueue::cachedForm(const QImage& image)
{
    if (image.isNull())
        return image;
    return image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

void ResourceImageQueue::request(const Resource& resource, Read read)
{
    const QString id = resource.internalId();
    if (!read || m_pending.contains(id))
        return;
    m_pending.insert(id);
    m_queued.append({id, resource.fileinfo().filePath(), QPointer<const Resource>(&resource), std::move(read)});
    startQueued();
}

void ResourceImageQueue::startQueued()
{
    while (m_running < g_readsAtOnce && !m_queued.isEmpty()) {
        Job job = m_queued.takeFirst();
        ++m_running;
        Read read = std::move(job.read);
        // The read may outlive the queue (a slow disk, a closed page); its image is then dropped.
        runOnPoolFor(
            this, [read = std::move(read)] { return read(); },
            [this, job = std::move(job)](const QImage& image) {
                --m_running;
                landed(job, image);
                startQueued();
            });
    }
}

void ResourceImageQueue::landed(const Job& job, const QImage& image)
{
    m_pending.remove(job.id);
    const Resource* resource = job.resource.data();
    // A moved file was read, if at all, where it no longer is; the row asks again.
    if (resource && m_shown(*resource) && resource->fileinfo().filePath() == job.path)
        emit imageRead(resource, image);
    emit readEnded(resource ? resource->internalId() : job.id);
}
