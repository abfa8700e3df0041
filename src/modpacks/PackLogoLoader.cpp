/*
 * Takes a logo from its request through the cache lookup, the download and the decoding to an
 * icon. A name is pending from the request until that path ends, which keeps repeated paints from
 * starting a second download. It then stands in the icon and path maps, or among the unavailable
 * ones, which are not requested again. After a failed download, GiveUp ends there, while
 * UseCachedCopy still tries to decode the cache file.
 */
#include "PackLogoLoader.h"

#include <QPixmap>

#include "filesystem/ConfinedPath.h"
#include "net/ApiDownload.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"

namespace Modpacks {
namespace {
// The largest icon a pack list paints, at twice its size for dense screens.
constexpr QSize logoBound(192, 96);
}  // namespace

PackLogoLoader::PackLogoLoader(const Net::Context& net,
                               QString cacheBase,
                               QString jobName,
                               OnFailure onFailure,
                               QObject* parent)
    : QObject(parent)
    , m_net(net)
    , m_cacheBase(std::move(cacheBase))
    , m_jobName(std::move(jobName))
    , m_onFailure(onFailure)
    , m_decoder(this, logoBound)
{}

PackLogoLoader::~PackLogoLoader()
{
    for (const QPointer<NetJob>& job : m_jobs) {
        if (!job)
            continue;
        // Disconnected before the abort, so that a job reporting its end at once cannot call into
        // a loader being destroyed.
        disconnect(job, nullptr, this, nullptr);
        job->abort();
    }
}

const QIcon* PackLogoLoader::icon(const QString& logo) const
{
    const auto found = m_icons.constFind(logo);
    return found == m_icons.constEnd() ? nullptr : &*found;
}

void PackLogoLoader::getLogo(const QString& logo, const QUrl& url, Callback callback)
{
    // The paths are asked before the unavailable names, since a logo shown from an old copy after
    // a failed download stands in both.
    const auto path = m_paths.constFind(logo);
    if (path != m_paths.constEnd()) {
        callback(*path);
        return;
    }
    if (m_unavailable.contains(logo))
        return;
    // Stored before the request, because a refusal in there removes the waiter again. With an
    // empty address it stays until a later request brings one.
    m_waiters.insert(logo, std::move(callback));
    request(logo, url);
}

QIcon PackLogoLoader::iconOrRequest(const QString& logo, const QUrl& url, const QString& placeholder)
{
    if (const QIcon* loaded = icon(logo))
        return *loaded;
    request(logo, url);
    return QIcon::fromTheme(placeholder);
}

void PackLogoLoader::request(const QString& logo, const QUrl& url)
{
    // No address yet is not a failure: a later call may bring one.
    if (url.isEmpty() || m_icons.contains(logo) || m_pending.contains(logo) || m_unavailable.contains(logo))
        return;
    HttpMetaCache* cache = m_net.metacache();
    if (!cache || !FS::ConfinedPath::isOneName(logo) || !Net::isWebAddress(url)) {
        markUnavailable(logo);
        return;
    }
    m_pending.insert(logo);
    // The cached file is looked at on the pool.
    cache->resolveEntries(
        {{m_cacheBase, "logos/" + logo, {}}}, this,
        [this, logo, url](const QList<MetaEntry::Ptr>& entries) { fetch(logo, url, entries.first()); });
}

void PackLogoLoader::fetch(const QString& logo, const QUrl& url, const MetaEntry::Ptr& entry)
{
    const QString path = entry->getFullPath();
    auto* job = new NetJob(m_jobName.arg(logo), m_net);
    job->setParent(this);
    job->setAskRetry(false);
    job->addNetAction(Net::ApiDownload::makeCached(url, entry));
    connect(job, &NetJob::succeeded, this, [this, job, logo, path] {
        job->deleteLater();
        ended(logo, path, true);
    });
    connect(job, &NetJob::failed, this, [this, job, logo, path] {
        job->deleteLater();
        ended(logo, path, false);
    });
    // Finished jobs delete themselves and leave null pointers, which would otherwise pile up here.
    m_jobs.removeAll(nullptr);
    m_jobs.append(job);
    job->start();
}

void PackLogoLoader::ended(const QString& logo, const QString& path, bool succeeded)
{
    // Marked even when a cached copy is tried next: the mark tells decoded() that the download
    // failed.
    if (!succeeded)
        m_unavailable.insert(logo);
    if (!succeeded && m_onFailure == OnFailure::GiveUp) {
        m_pending.remove(logo);
        m_waiters.remove(logo);
        return;
    }
    // Still pending while it decodes, so that a paint meanwhile asks for nothing again.
    m_decoder.decode(path, [this, logo, path](const QImage& image) { decoded(logo, path, image); });
}

void PackLogoLoader::decoded(const QString& logo, const QString& path, const QImage& image)
{
    m_pending.remove(logo);
    // A failed download may still show a copy from before; without one there is nothing to show.
    if (image.isNull() && m_unavailable.contains(logo)) {
        m_waiters.remove(logo);
        return;
    }
    m_paths.insert(logo, path);
    // A download that succeeded but gives no image counts as loaded with an empty icon, so it is
    // not fetched again.
    m_icons.insert(logo, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    emit logoLoaded(logo);
    // Taken out before the call, so a waiter runs once; without a waiter this is an empty
    // function.
    if (const Callback callback = m_waiters.take(logo))
        callback(path);
}

void PackLogoLoader::markUnavailable(const QString& logo)
{
    m_unavailable.insert(logo);
    m_waiters.remove(logo);
}

}  // namespace Modpacks
