#include "StagedBatch.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "filesystem/StagedFile.h"
#include "platform/FileFacts.h"
#include "platform/ProcessFacts.h"
#include "util/MainThreadCheck.h"

namespace StagedBatch {
namespace {
std::atomic<qint64> g_deferredBytes = 0;
}  // namespace

void deferData(qint64 bytes)
{
    g_deferredBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void deferredDataWritten(qint64 bytes)
{
    g_deferredBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

qint64 deferredData()
{
    return g_deferredBytes.load(std::memory_order_relaxed);
}

qsizetype largestBatch()
{
    static const qsizetype largest =
        qsizetype(qBound(qint64(32), Platform::openFileLimit() / 16, qint64(g_largestBatch)));
    return largest;
}

bool syncWholeFileSystem(qsizetype files, qint64 ownBytes, std::optional<qint64> unwritten, qint64 deferred)
{
    const qint64 laterRounds = std::max<qint64>((files + g_syncParts - 1) / g_syncParts - 1, 0);
    const qint64 mostOthers = g_mostOtherUnwrittenData + laterRounds * g_otherDataPerSyncRound;
    return unwritten && *unwritten - ownBytes <= mostOthers && deferred <= g_mostDeferredData;
}

std::vector<bool> putOnDisk(const std::vector<StagedFile*>& files, const SideBySide& sideBySide)
{
    MainThreadCheck::warnIfMain("a batch of files put on disk");
    std::vector<bool> onDisk;
    onDisk.reserve(files.size());
    // A single file syncs on its own, which never costs more than a sync of its whole file system. What the
    // process's other staged files hold is no other writer's: it goes to disk soon anyway.
    if (files.size() > 1 &&
        syncWholeFileSystem(qsizetype(files.size()), StagedFile::unsyncedBytes(), Platform::unwrittenFileData())) {
        std::map<quint64, bool> synced;
        for (StagedFile* file : files) {
            const quint64 fileSystem = file->fileSystem();
            auto found = synced.find(fileSystem);
            if (found == synced.end())
                found = synced.emplace(fileSystem, fileSystem != 0 && file->syncFileSystem()).first;
            // A file whose file system could not be told or synced syncs on its own.
            onDisk.push_back(found->second || file->syncData());
        }
        return onDisk;
    }
    // Started all at once, the files are written together and the syncs after the first find little to wait for.
    for (StagedFile* file : files)
        file->startWriteback();
    return syncSideBySide(
        qsizetype(files.size()), [&](qsizetype i) { return files[std::size_t(i)]->syncData(); }, sideBySide);
}

std::vector<bool> syncSideBySide(qsizetype count,
                                 const std::function<bool(qsizetype)>& sync,
                                 const SideBySide& sideBySide)
{
    const qsizetype parts = sideBySide ? std::min(g_syncParts, count) : 1;
    std::vector<char> synced(std::size_t(count), 0);
    const auto syncPart = [&](qsizetype part) {
        for (qsizetype i = part; i < count; i += parts)
            synced[std::size_t(i)] = sync(i);
    };
    if (parts > 1)
        sideBySide(parts, syncPart);
    else
        syncPart(0);
    return {synced.begin(), synced.end()};
}
}  // namespace StagedBatch
