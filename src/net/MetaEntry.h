#pragma once

#include <QString>
#include <memory>

// One file of the download cache: what the server said about it and what was stored. Entries are shared
// between the cache's index and the requests that fill them.
class MetaEntry
{
    friend class HttpMetaCache;

public:
    using Ptr = std::shared_ptr<MetaEntry>;

    MetaEntry() = default;

    QString getBaseId() const { return m_baseId; }
    QString getBasePath() const { return m_basePath; }
    QString getRelativePath() const { return m_relativePath; }
    // The file's place inside its base folder; empty for an unknown base or a path that would leave it.
    QString getFullPath() const;

    QString getMD5Sum() const { return m_md5sum; }
    void setMD5Sum(const QString& md5sum) { m_md5sum = md5sum; }
    QString getETag() const { return m_etag; }
    void setETag(const QString& etag) { m_etag = etag; }
    // Milliseconds since the epoch (UTC) of the file's modification when it was last written or confirmed.
    qint64 getLocalChangedTimestamp() const { return m_localChangedTimestamp; }
    void setLocalChangedTimestamp(qint64 timestamp) { m_localChangedTimestamp = timestamp; }
    // The server's Last-Modified text.
    QString getRemoteChangedTimestamp() const { return m_remoteChangedTimestamp; }
    void setRemoteChangedTimestamp(const QString& timestamp) { m_remoteChangedTimestamp = timestamp; }
    // Seconds.
    qint64 getCurrentAge() const { return m_currentAge; }
    void setCurrentAge(qint64 age) { m_currentAge = age; }
    qint64 getMaximumAge() const { return m_maxAge; }
    void setMaximumAge(qint64 age) { m_maxAge = age; }
    bool isEternal() const { return m_isEternal; }
    void makeEternal(bool eternal) { m_isEternal = eternal; }
    bool isStale() const { return m_stale; }
    void setStale(bool stale) { m_stale = stale; }
    // The server has answered for the file since the cache was made: it sent it or said it was unchanged.
    // Not kept in the index, so it holds for one launcher run.
    bool isServerConfirmed() const { return m_serverConfirmed; }
    void setServerConfirmed(bool confirmed) { m_serverConfirmed = confirmed; }

    // A path from outside (URL part, server reply, index file) that stays inside its base folder once
    // joined, also after percent-decoding.
    static bool isConfinedRelativePath(const QString& relativePath);
    // A file's modification time in milliseconds since the epoch (UTC), as the local timestamp records it;
    // 0 when the file cannot be read.
    static qint64 fileModifiedMSecs(const QString& path);

private:
    QString m_baseId;
    QString m_basePath;
    QString m_relativePath;
    QString m_md5sum;
    QString m_etag;
    qint64 m_localChangedTimestamp = 0;
    QString m_remoteChangedTimestamp;
    qint64 m_currentAge = 0;
    qint64 m_maxAge = 0;
    bool m_isEternal = false;
    bool m_stale = true;
    bool m_serverConfirmed = false;
};
