#include "StagedBatch.h"

#include <algorithm>
#include <map>

#include "filesystem/StagedFile.h"
#include "platform/FileFacts.h"

namespace StagedBatch {
namespace {
// As many syncs as wait side by side for the disk; more only queue behind the same commits.
constexpr qsizetype g_syncParts = 4;
}  // namespace

bool syncWholeFileSystem(qint64 ownBytes, std::optional<qint64> unwritten)
{
    return unwritten && *unwritten - ownBytes <= g_mostOtherUnwrittenData;
}

std::vector<bool> putOnDisk(const std::vector<StagedFile*>& files, const SideBySide& sideBySide)
{
    std::vector<bool> onDisk;
    onDisk.reserve(files.size());
    // A single file syncs on its own, which never costs more than a sync of its whole file system. What the
    // process's other staged files hold is no other writer's: it goes to disk soon anyway.
    if (files.size() > 1 && syncWholeFileSystem(StagedFile::unsyncedBytes(), Platform::unwrittenFileData())) {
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
    // Syncs waiting side by side share the disk's journal commits and flushes, which one after another each pay.
    const qsizetype parts = sideBySide ? std::min<qsizetype>(g_syncParts, qsizetype(files.size())) : 1;
    std::vector<char> synced(files.size(), 0);
    const auto syncPart = [&](qsizetype part) {
        for (std::size_t i = std::size_t(part); i < files.size(); i += std::size_t(parts))
            synced[i] = files[i]->syncData();
    };
    if (parts > 1)
        sideBySide(parts, syncPart);
    else
        syncPart(0);
    onDisk.assign(synced.begin(), synced.end());
    return onDisk;
}
}  // namespace StagedBatch
