#pragma once

#include <memory>
#include <vector>

class StagedFile;

namespace Net {
// Staged files that no request or batch will take go on the pool, where they were made; `hold` (a job's hold on
// its file work) is kept until they are gone.
void dropStagedOnPool(std::vector<std::unique_ptr<StagedFile>> files, std::shared_ptr<void> hold);
void dropStagedOnPool(std::unique_ptr<StagedFile> file, std::shared_ptr<void> hold);
}  // namespace Net
