/*
 * Plans library downloads in three steps: the calling thread asks each library for its files, a
 * pool job looks for the local ones, and the cache then resolves entries for the rest, from which
 * downloadInto makes the requests. Each step starts from the result of the one before, and the
 * lists it needs are captured by value.
 */
#include "LibraryDownloads.h"

#include <QFileInfo>
#include <QPointer>

#include "net/HttpMetaCache.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

namespace {
struct CachedFile
{
    Library::Ptr library;
    Library::PlannedFile file;
};

// A folder or an empty path counts as missing too, since only isFile() is accepted.
QStringList missingFiles(const QStringList& paths)
{
    MainThreadCheck::warnIfMain("local library look");
    QStringList missing;
    for (const QString& path : paths)
        if (!QFileInfo(path).isFile())
            missing.append(path);
    return missing;
}
}  // namespace

void LibraryDownloads::plan(const QList<Source>& sources,
                            const RuntimeContext& context,
                            HttpMetaCache& cache,
                            QObject* receiver,
                            std::function<void(const LibraryDownloads& downloads)> done)
{
    QStringList localFiles;
    QList<CachedFile> cached;
    QList<HttpMetaCache::Lookup> lookups;
    for (const Source& source : sources) {
        for (const Library::PlannedFile& file : source.library->plannedFiles(context, source.overridePath)) {
            if (source.library->isLocal()) {
                localFiles.append(file.localPath);
                continue;
            }
            // Both lists grow together: the lookup at an index belongs to the file at the same
            // index, which is how entries are matched below.
            cached.append({source.library, file});
            lookups.append({"libraries", file.storage, {}});
        }
    }
    runOnPoolFor(
        receiver, [localFiles] { return missingFiles(localFiles); },
        [cache = QPointer<HttpMetaCache>(&cache), receiver, cached, lookups,
         done = std::move(done)](const QStringList& missing) mutable {
            // The cache may have been destroyed during the pool job; `done` is then not called.
            if (!cache)
                return;
            cache->resolveEntries(
                lookups, receiver, [cached, missing, done = std::move(done)](const QList<MetaEntry::Ptr>& entries) {
                    LibraryDownloads downloads;
                    downloads.missingLocal = missing;
                    for (qsizetype i = 0; i < cached.size(); ++i)
                        if (auto request = cached[i].library->downloadInto(cached[i].file, entries[i]))
                            downloads.requests.append(request);
                    done(downloads);
                });
        });
}
