#include "MetaCacheSink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>

#include "base/LoggingCategories.h"
#include "net/HttpDate.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"

namespace Net {
namespace {
constexpr qint64 g_defaultCacheMaxAgeSecs = 604800;
}  // namespace

MetaCacheSink::MetaCacheSink(MetaEntry::Ptr entry, ChecksumValidator* md5sum, bool isEternal)
    : FileSink(entry->getFullPath()), m_entry(std::move(entry)), m_md5Node(md5sum), m_isEternal(isEternal)
{
    addValidator(md5sum);
}

Task::State MetaCacheSink::initCache(QNetworkRequest& request)
{
    if (!m_entry->isStale())
        return Task::State::Succeeded;
    const QString lastModified = m_entry->getRemoteChangedTimestamp();
    const QString etag = m_entry->getETag();
    // A new entry has nothing to revalidate; only an old one needs to know whether its file is still there.
    if ((lastModified.isEmpty() && etag.isEmpty()) || !hasLocalData())
        return Task::State::Running;
    if (!lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", lastModified.toLatin1());
    if (!etag.isEmpty())
        request.setRawHeader("If-None-Match", etag.toLatin1());
    return Task::State::Running;
}

Task::State MetaCacheSink::finalizeCache(QNetworkReply& reply)
{
    // Also after an empty 200: the file on disk is then the empty body.
    if (m_wroteAnyData || m_committed)
        m_entry->setMD5Sum(QString::fromLatin1(m_md5Node->hash().toHex()));

    m_entry->setETag(QString::fromUtf8(reply.rawHeader("ETag")));
    if (reply.hasRawHeader("Last-Modified"))
        m_entry->setRemoteChangedTimestamp(QString::fromUtf8(reply.rawHeader("Last-Modified")));
    m_entry->setLocalChangedTimestamp(MetaEntry::fileModifiedMSecs(m_filename));

    if (m_isEternal) {
        qCDebug(taskMetaCacheLogC) << "Adding eternal cache entry:" << m_entry->getFullPath();
        m_entry->makeEternal(true);
    } else if (reply.hasRawHeader("Cache-Control")) {
        const QString header = QString::fromUtf8(reply.rawHeader("Cache-Control"));
        qCDebug(taskMetaCacheLogC) << "Parsing 'Cache-Control' header with" << header;
        static const QRegularExpression maxAge("max-age=([0-9]+)");
        const QRegularExpressionMatch match = maxAge.match(header);
        m_entry->setMaximumAge(match.hasMatch() ? match.captured(1).toLongLong() : 0);
    } else if (reply.hasRawHeader("Expires")) {
        const QString header = QString::fromUtf8(reply.rawHeader("Expires"));
        qCDebug(taskMetaCacheLogC) << "Parsing 'Expires' header with" << header;
        const QDateTime expires = parseHttpDate(header);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        m_entry->setMaximumAge(expires.isValid() ? expires.toSecsSinceEpoch() - now : -1);
    } else {
        m_entry->setMaximumAge(g_defaultCacheMaxAgeSecs);
    }

    if (reply.hasRawHeader("Age")) {
        const QByteArray header = reply.rawHeader("Age");
        qCDebug(taskMetaCacheLogC) << "Parsing 'Age' header with" << header;
        m_entry->setCurrentAge(header.trimmed().toLongLong());
    } else {
        m_entry->setCurrentAge(0);
    }

    m_entry->setStale(false);
    m_entry->setServerConfirmed(true);
    if (HttpMetaCache* cache = m_context ? m_context->metacache() : nullptr)
        cache->updateEntry(m_entry);
    return Task::State::Succeeded;
}

bool MetaCacheSink::hasLocalData()
{
    const QFileInfo info(m_entry->getFullPath());
    return info.exists() && info.size() != 0;
}
}  // namespace Net
