#include "StagedBatch.h"

#include <map>

#include "filesystem/StagedFile.h"
#include "platform/FileFacts.h"

namespace StagedBatch {
bool syncWholeFileSystem(qint64 ownBytes, std::optional<qint64> unwritten)
{
    return unwritten && *unwritten - ownBytes <= g_mostOtherUnwrittenData;
}

std::vector<bool> putOnDisk(const std::vector<StagedFile*>& files)
{
    std::vector<bool> onDisk;
    onDisk.reserve(files.size());
    qint64 ownBytes = 0;
    for (const StagedFile* file : files)
        ownBytes += file->pos();
    // A single file syncs on its own, which never costs more than a sync of its whole file system.
    if (files.size() > 1 && syncWholeFileSystem(ownBytes, Platform::unwrittenFileData())) {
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
    for (StagedFile* file : files)
        onDisk.push_back(file->syncData());
    return onDisk;
}
}  // namespace StagedBatch
