/*
 * Moves staged files into a detached pool job that cancels their writing; a single file is wrapped
 * in a list and goes the same way.
 */
#include "net/StagedDrop.h"

#include "filesystem/StagedFile.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace Net {
void dropStagedOnPool(std::vector<std::unique_ptr<StagedFile>> files, std::shared_ptr<void> hold)
{
    if (files.empty())
        return;
    // A lambda holding a vector of unique_ptr could not be copied; behind a shared_ptr it can.
    PoolHandOff::startDetached(
        Platform::workPool(),
        [files = std::make_shared<std::vector<std::unique_ptr<StagedFile>>>(std::move(files)), hold = std::move(hold)] {
            for (const auto& file : *files)
                file->cancelWriting();
        });
}

void dropStagedOnPool(std::unique_ptr<StagedFile> file, std::shared_ptr<void> hold)
{
    std::vector<std::unique_ptr<StagedFile>> files;
    // A null file leaves the list empty, so no job is started.
    if (file)
        files.push_back(std::move(file));
    dropStagedOnPool(std::move(files), std::move(hold));
}
}  // namespace Net
