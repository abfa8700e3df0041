#pragma once

#include "resources/PackParseTask.h"
#include "resources/packs/WorldSave.h"

// Reads one world save completely; fails with "this is not a world" when it is none.
class LocalWorldSaveParseTask final : public PackParseTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalWorldSaveParseTask)
public:
    LocalWorldSaveParseTask(int ticket, WorldSave::Ptr pack);
};
