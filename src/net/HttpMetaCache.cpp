#include "HttpMetaCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <utility>

#include "base/LoggingCategories.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileOperations.h"
#include "filesystem/FileSystemException.h"
#include "filesystem/PathUtils.h"
#include "filesystem/StagedBatch.h"
#include "net/HttpMetaCacheIndex.h"
#include "platform/WorkPool.h"
#include "tasks/DurableWrites.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/PoolWork.h"
#include "util/Json.h"
#include "util/MainThreadCheck.h"

namespace {
constexpr int g_metaCacheSaveDelayMs = 30000;
constexpr qint64 g_minimumRestMs = 1000;
// A sync alongside starts once this many files were recorded since the last one started, and this long after
// it: each sync of a file system commits its journal, which holds up the files still being created, so a quick
// download of thousands of small files gets a few large batches instead of one for every few milliseconds.
constexpr qsizetype g_filesPerSyncAlongside = 16;
constexpr int g_alongsidePauseMs = 100;

// One record per cached file, a few hundred bytes each: far below this for any launcher's cache.
constexpr qint64 maxIndexBytes = qint64(256) << 20;

qint64 metaCacheReadTimestamp(const QJsonObject& object, const QString& key)
{
    return static_cast<qint64>(object.value(key).toDouble());
}
}  // namespace

HttpMetaCache::HttpMetaCache(const QString& path)
    : m_indexFile(path)
    , m_saveDelayMs(g_metaCacheSaveDelayMs)
    , m_now([] { return QDateTime::currentSecsSinceEpoch(); })
    , m_changeClock([] { return QDeadlineTimer::current().deadline(); })
    , m_fileSync([](const QStringList& files) { return FS::syncFilesThatExist(files, runInPartsOnWorkPool); })
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_saveTimer, &QTimer::timeout, this, &HttpMetaCache::saveWhenQuiet);
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &HttpMetaCache::saveBeforeQuit);
    m_alongsidePause.setSingleShot(true);
    connect(&m_alongsidePause, &QTimer::timeout, this, &HttpMetaCache::syncAlongside);
}

HttpMetaCache::~HttpMetaCache()
{
    m_saveTimer.stop();
    // The last save follows any still going; the application's end waits for it, a bounded time. Nobody hears
    // how it ends, so it also vouches for the files of saves whose end is not heard of any more.
    for (const QStringList& files : std::as_const(m_filesSaving))
        for (const QString& file : files)
            noteUnsynced(file);
    SaveNow();
}

void HttpMetaCache::setClock(std::function<qint64()> currentSecsSinceEpoch)
{
    m_now = std::move(currentSecsSinceEpoch);
}

void HttpMetaCache::setChangeClock(std::function<qint64()> msecs)
{
    m_changeClock = std::move(msecs);
}

void HttpMetaCache::setSaveDelay(int msecs)
{
    m_saveDelayMs = msecs;
}

void HttpMetaCache::setFileSync(std::function<bool(const QStringList& files)> sync)
{
    m_fileSync = std::move(sync);
}

void HttpMetaCache::addBase(const QString& base, const QString& baseRoot)
{
    if (m_bases.contains(base))
        return;
    m_bases[base].basePath = baseRoot;
}

QString HttpMetaCache::getBasePath(const QString& base) const
{
    const auto it = m_bases.constFind(base);
    return it == m_bases.constEnd() ? QString() : it->basePath;
}

MetaEntry::Ptr HttpMetaCache::getEntry(const QString& base, const QString& resourcePath) const
{
    const auto it = m_bases.constFind(base);
    if (it == m_bases.constEnd())
        return nullptr;
    return it->entries.value(resourcePath);
}

MetaEntry::Ptr HttpMetaCache::staleEntry(const QString& base, const QString& resourcePath) const
{
    auto entry = std::make_shared<MetaEntry>();
    entry->m_baseId = base;
    entry->m_basePath = getBasePath(base);
    entry->m_relativePath = resourcePath;
    entry->m_stale = true;
    return entry;
}

void HttpMetaCache::removeEntry(const QString& base, const QString& resourcePath)
{
    auto it = m_bases.find(base);
    if (it != m_bases.end())
        it->entries.remove(resourcePath);
}

HttpMetaCache::Candidate HttpMetaCache::candidateFor(const QString& base,
                                                     const QString& resourcePath,
                                                     const QString& expectedETag) const
{
    Candidate candidate{base, FS::RemoveInvalidPathChars(resourcePath, '-'), expectedETag, nullptr, {}};
    if (!MetaEntry::isConfinedRelativePath(candidate.path)) {
        // Its full path stays empty, so a download into it fails instead of writing elsewhere.
        qCWarning(taskHttpMetaCacheLogC) << "Refusing cache path that leaves its base:" << base << candidate.path;
        return candidate;
    }
    candidate.recorded = getEntry(base, candidate.path);
    if (candidate.recorded)
        candidate.file = FS::ConfinedPath(getBasePath(base), candidate.path).path();
    return candidate;
}

HttpMetaCache::FileLook HttpMetaCache::lookAt(const QString& file)
{
    MainThreadCheck::warnIfMain("cache entry look-up");
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable())
        return {};
    return {true, MetaEntry::fileModifiedMSecs(file)};
}

void HttpMetaCache::removeRecorded(const Candidate& candidate)
{
    if (getEntry(candidate.base, candidate.path) == candidate.recorded)
        removeEntry(candidate.base, candidate.path);
}

MetaEntry::Ptr HttpMetaCache::settle(const Candidate& candidate, const std::optional<FileLook>& look)
{
    const MetaEntry::Ptr& entry = candidate.recorded;
    if (!entry)
        return staleEntry(candidate.base, candidate.path);
    if (look && !look->readableFile) {
        removeRecorded(candidate);
        return staleEntry(candidate.base, candidate.path);
    }
    if (!candidate.expectedETag.isEmpty() && candidate.expectedETag != entry->m_etag) {
        removeRecorded(candidate);
        return staleEntry(candidate.base, candidate.path);
    }

    // A file touched behind the cache's back may hold what was recorded all the same. It is answered stale
    // with what is known of it, so the request revalidates it, and the cache sink checks the MD5 on the pool
    // before an answer without a body vouches for it. The index keeps the entry until then.
    const qint64 fileTime = look ? look->modifiedMSecs : entry->m_localChangedTimestamp;
    if (fileTime != entry->m_localChangedTimestamp) {
        auto touched = std::make_shared<MetaEntry>(*entry);
        touched->m_basePath = getBasePath(candidate.base);
        touched->m_stale = true;
        return touched;
    }

    const bool fresh = entry->m_isEternal || entry->m_currentAge < fileTime / 1000 + entry->m_maxAge - m_now();
    if (!fresh) {
        qCWarning(taskNetLogC) << "[HttpMetaCache]"
                               << "Removing cache entry because of old age!";
        removeRecorded(candidate);
        return staleEntry(candidate.base, candidate.path);
    }
    entry->m_basePath = getBasePath(candidate.base);
    return entry;
}

MetaEntry::Ptr HttpMetaCache::resolveEntry(const QString& base,
                                           const QString& resourcePath,
                                           const QString& expectedETag)
{
    const Candidate candidate = candidateFor(base, resourcePath, expectedETag);
    if (candidate.file.isEmpty())
        return settle(candidate, std::nullopt);
    return settle(candidate, lookAt(candidate.file));
}

void HttpMetaCache::resolveEntries(const QList<Lookup>& lookups,
                                   QObject* receiver,
                                   std::function<void(const QList<MetaEntry::Ptr>& entries)> done)
{
    QList<Candidate> candidates;
    candidates.reserve(lookups.size());
    QStringList files;
    for (const Lookup& lookup : lookups) {
        candidates.append(candidateFor(lookup.base, lookup.resourcePath, lookup.expectedETag));
        files.append(candidates.last().file);
    }
    // The index is the GUI thread's: only the paths go to the pool, and the entries are settled on return,
    // against the index as it is then. A list's logos ask one at a time, a row each.
    runSmallJobFor(
        receiver,
        [files] {
            QList<std::optional<FileLook>> looks;
            looks.reserve(files.size());
            for (const QString& file : files)
                looks.append(file.isEmpty() ? std::nullopt : std::optional<FileLook>(lookAt(file)));
            return looks;
        },
        [self = QPointer<HttpMetaCache>(this), candidates,
         done = std::move(done)](const QList<std::optional<FileLook>>& looks) {
            if (!self)
                return;
            QList<MetaEntry::Ptr> entries;
            entries.reserve(candidates.size());
            for (qsizetype i = 0; i < candidates.size(); ++i) {
                const Candidate& candidate = candidates[i];
                // Recorded anew by a download or evicted meanwhile: the index's answer of now stands.
                if (self->getEntry(candidate.base, candidate.path) != candidate.recorded)
                    entries.append(self->settle(
                        self->candidateFor(candidate.base, candidate.path, candidate.expectedETag), std::nullopt));
                else
                    entries.append(self->settle(candidate, looks[i]));
            }
            done(entries);
        });
}

MetaEntry::Ptr HttpMetaCache::revalidationEntry(const QString& base, const QString& resourcePath)
{
    const MetaEntry::Ptr settled = settle(candidateFor(base, resourcePath, {}), std::nullopt);
    auto entry = std::make_shared<MetaEntry>(*settled);
    entry->m_stale = true;
    return entry;
}

QString HttpMetaCache::recordForSave(const MetaEntry::Ptr& entry)
{
    if (!entry)
        return {};
    if (!m_bases.contains(entry->m_baseId)) {
        qCCritical(taskHttpMetaCacheLogC) << "Cannot add entry with unknown base:" << entry->m_baseId;
        return {};
    }
    if (entry->m_stale) {
        qCCritical(taskHttpMetaCacheLogC) << "Cannot add stale entry:" << entry->getFullPath();
        return {};
    }
    if (!MetaEntry::isConfinedRelativePath(entry->m_relativePath)) {
        qCCritical(taskHttpMetaCacheLogC) << "Cannot add entry outside its base:" << entry->m_relativePath;
        return {};
    }
    m_bases[entry->m_baseId].entries.insert(entry->m_relativePath, entry);
    // Cached downloads land unsynced; the index may name them only once they are on disk.
    const QString file = entry->getFullPath();
    m_filesToSync.insert(file, ++m_records);
    SaveEventually();
    return file;
}

bool HttpMetaCache::updateEntry(const MetaEntry::Ptr& entry)
{
    const QString file = recordForSave(entry);
    if (file.isEmpty())
        return false;
    stopDeferring(file);
    m_filesSinceAlongside.append({file, m_records});
    syncAlongside();
    return true;
}

bool HttpMetaCache::recordSpareCopy(const MetaEntry::Ptr& entry, qint64 newBytes)
{
    const QString file = recordForSave(entry);
    if (file.isEmpty())
        return false;
    // A file written anew replaces the old one's data; one confirmed unchanged keeps what it has. Without an
    // index nothing saves it: it is the system's to write, as any other program's data.
    if (newBytes > 0) {
        stopDeferring(file);
        if (!m_indexFile.isEmpty()) {
            m_deferredBytes.insert(file, newBytes);
            StagedBatch::deferData(newBytes);
        }
    }
    return true;
}

void HttpMetaCache::stopDeferring(const QString& file)
{
    if (const auto found = m_deferredBytes.constFind(file); found != m_deferredBytes.cend()) {
        StagedBatch::deferredDataWritten(*found);
        m_deferredBytes.erase(found);
    }
}

bool HttpMetaCache::evictEntry(const MetaEntry::Ptr& entry)
{
    if (!entry)
        return false;
    entry->m_stale = true;
    SaveEventually();
    return true;
}

void HttpMetaCache::evictAll(QObject* receiver, std::function<void(bool cleared)> done)
{
    QStringList folders;
    for (auto it = m_bases.begin(); it != m_bases.end(); ++it) {
        qCDebug(taskHttpMetaCacheLogC) << "Evicting base" << it.key();
        for (const MetaEntry::Ptr& entry : std::as_const(it->entries)) {
            if (!evictEntry(entry))
                qCWarning(taskHttpMetaCacheLogC) << "Unexpected missing cache entry" << it.key();
        }
        it->entries.clear();
        folders.append(it->basePath);
    }
    // The index forgets the files at once; their folders empty on the pool.
    // The application object takes the hand-over: it outlives the receiver, which may go meanwhile.
    PoolHandOff::start(
        Platform::workPool(), QCoreApplication::instance(),
        [folders, receiver = QPointer<QObject>(receiver), done = std::move(done)]() mutable -> std::function<void()> {
            bool cleared = true;
            for (const QString& folder : std::as_const(folders))
                cleared = FS::deleteContents(folder) && cleared;
            return [cleared, receiver, done = std::move(done)] {
                if (receiver)
                    done(cleared);
            };
        });
}

HttpMetaCache::IndexRecords HttpMetaCache::readIndex(const QString& indexFile)
{
    if (indexFile.isEmpty() || !QFileInfo::exists(indexFile))
        return {};
    MainThreadCheck::warnIfMain("reading the download cache's index");
    QByteArray bytes;
    try {
        bytes = FS::readAtMost(indexFile, maxIndexBytes);
    } catch (const FS::FileSystemException& e) {
        qCritical() << "Failed to read HttpMetaCache file:" << e.cause();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical() << QString("Failed to parse HttpMetaCache file: %1 at offset %2")
                           .arg(error.errorString(), QString::number(error.offset));
        return {};
    }
    if (!document.isObject()) {
        qCritical() << "HttpMetaCache root should be an object.";
        return {};
    }
    const QJsonObject root = document.object();
    if (root.value("version").toString() != "1")
        return {};

    IndexRecords records;
    for (const QJsonValue& value : root.value("entries").toArray()) {
        const QJsonObject object = value.toObject();
        const QString base = object.value("base").toString();
        const QString path = object.value("path").toString();
        if (!MetaEntry::isConfinedRelativePath(path))
            continue;
        auto entry = std::make_shared<MetaEntry>();
        entry->m_baseId = base;
        entry->m_relativePath = path;
        entry->m_md5sum = object.value("md5sum").toString();
        entry->m_etag = object.value("etag").toString();
        entry->m_localChangedTimestamp = metaCacheReadTimestamp(object, "last_changed_timestamp");
        entry->m_remoteChangedTimestamp = object.value("remote_changed_timestamp").toString();
        entry->m_isEternal = object.value("eternal").toBool(false);
        if (!entry->m_isEternal) {
            entry->m_currentAge = metaCacheReadTimestamp(object, "current_age");
            entry->m_maxAge = metaCacheReadTimestamp(object, "max_age");
        }
        entry->m_stale = false;
        records.append(std::move(entry));
    }
    return records;
}

void HttpMetaCache::take(const IndexRecords& records)
{
    for (const MetaEntry::Ptr& entry : records) {
        const auto known = m_bases.find(entry->m_baseId);
        if (known != m_bases.end())
            known->entries.insert(entry->m_relativePath, entry);
    }
}

void HttpMetaCache::Load()
{
    take(readIndex(m_indexFile));
}

void HttpMetaCache::SaveEventually()
{
    // A bulk download changes thousands of entries: note the change and let a running timer find out when
    // it fires, rather than restarting it each time.
    m_lastChangeMs = m_changeClock();
    if (!m_saveTimer.isActive())
        m_saveTimer.start(m_saveDelayMs);
}

void HttpMetaCache::saveWhenQuiet()
{
    const qint64 quietFor = m_changeClock() - m_lastChangeMs;
    if (quietFor < m_saveDelayMs) {
        // The very coarse timer counts whole seconds and may fire half a second early: a shorter rest would
        // round to nothing and fire again at once, over and over.
        m_saveTimer.start(int(std::max<qint64>(m_saveDelayMs - quietFor, g_minimumRestMs)));
        return;
    }
    SaveNow();
}

void HttpMetaCache::saveBeforeQuit()
{
    if (!m_saveTimer.isActive() && m_filesToSync.isEmpty())
        return;
    m_saveTimer.stop();
    SaveNow();
}

void HttpMetaCache::SaveNow()
{
    if (m_indexFile.isEmpty())
        return;
    // Every file the index names now was written before this moment, so syncing them now covers them all.
    const QStringList files = m_filesToSync.keys();
    m_filesToSync.clear();
    // The save syncs those too: a sync alongside of them now would only hold up the save's own, both waiting on
    // the same flushes of a busy disk.
    m_filesSinceAlongside.clear();
    m_alongsidePause.stop();
    // Kept whole, not file by file: a burst of downloads leaves thousands of them.
    const quint64 save = ++m_saves;
    m_filesSaving.insert(save, files);
    qint64 deferred = 0;
    for (const qint64 bytes : std::as_const(m_deferredBytes))
        deferred += bytes;
    m_deferredBytes.clear();
    // The entries change on this thread meanwhile: the pool gets copies of them as they are now.
    const auto records = std::make_shared<const QList<HttpMetaCacheIndex::Record>>(indexRecords());
    // Made while the files sync, which is most of a save's wait: the index of thousands of entries is no
    // small text either.
    const auto madeBeside = std::make_shared<std::optional<QByteArray>>();
    DurableWrites::Step syncFirst;
    if (!files.isEmpty()) {
        syncFirst = [files, deferred, sync = m_fileSync, records, madeBeside] {
            // This is the later the spare copies were left for: their data is the save's own now, and its sync
            // may be one of the whole file system.
            StagedBatch::deferredDataWritten(deferred);
            bool synced = false;
            runInPartsOnWorkPool(2, [&](qsizetype part) {
                if (part == 0)
                    *madeBeside = HttpMetaCacheIndex::document(*records);
                else
                    synced = sync(files);
            });
            if (synced)
                return true;
            // The old index stays: it names only files that reached the disk.
            qCWarning(taskHttpMetaCacheLogC) << "Not saving the cache index: could not put its files on disk";
            return false;
        };
    }
    DurableWrites::writeMade(
        m_indexFile,
        [records, madeBeside]() -> std::optional<QByteArray> {
            if (*madeBeside)
                return std::move(**madeBeside);
            return HttpMetaCacheIndex::document(*records);
        },
        this,
        [this, files, save](bool written) {
            m_filesSaving.remove(save);
            // Their files are still to be vouched for by a later save.
            if (!written)
                for (const QString& file : files)
                    noteUnsynced(file);
            emit indexSaved(written);
        },
        std::move(syncFirst));
}

void HttpMetaCache::noteUnsynced(const QString& file)
{
    // A newer record keeps its number: a batch that took the older one cannot vouch for it.
    if (!m_filesToSync.contains(file))
        m_filesToSync.insert(file, ++m_records);
}

void HttpMetaCache::syncAlongside()
{
    if (m_alongsideRunning || m_filesSinceAlongside.size() < g_filesPerSyncAlongside || m_alongsidePause.isActive())
        return;
    const qint64 now = m_changeClock();
    if (m_alongsideStartedMs && now - *m_alongsideStartedMs < g_alongsidePauseMs) {
        m_alongsidePause.start(int(g_alongsidePauseMs - (now - *m_alongsideStartedMs)));
        return;
    }
    m_alongsideStartedMs = now;
    m_alongsideRunning = true;
    const QList<Record> batch = std::exchange(m_filesSinceAlongside, {});
    QStringList files;
    files.reserve(batch.size());
    for (const Record& record : batch)
        files.append(record.file);
    // A batch on disk spares the next save those files, each flush of which costs the disk a wait. A file
    // recorded again since the batch took it may have new data the batch missed, so it stays for the save.
    // The sync may outlive the cache (a slow disk at its end): its answer goes to the application, which drops
    // it when the cache is gone, so nobody waits for it.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [files, sync = m_fileSync] { return sync(files); },
        [self = QPointer<HttpMetaCache>(this), batch](bool synced) {
            if (!self)
                return;
            self->m_alongsideRunning = false;
            if (synced)
                for (const Record& record : batch)
                    if (self->m_filesToSync.value(record.file) == record.number)
                        self->m_filesToSync.remove(record.file);
            self->syncAlongside();
        });
}

QList<HttpMetaCacheIndex::Record> HttpMetaCache::indexRecords() const
{
    QList<HttpMetaCacheIndex::Record> records;
    qsizetype count = 0;
    for (const EntryMap& base : m_bases)
        count += base.entries.size();
    records.reserve(count);
    for (auto base = m_bases.cbegin(); base != m_bases.cend(); ++base) {
        for (const MetaEntry::Ptr& entry : base->entries) {
            if (entry->m_stale)
                continue;
            records.append({entry->m_baseId, entry->m_relativePath, entry->m_md5sum, entry->m_etag,
                            entry->m_localChangedTimestamp, entry->m_remoteChangedTimestamp, entry->m_isEternal,
                            entry->m_currentAge, entry->m_maxAge});
        }
    }
    return records;
}
