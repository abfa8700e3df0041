#pragma once

#include "resources/PackParseTask.h"
#include "resources/packs/DataPack.h"

// Reads one data pack or resource pack completely; fails with "process failed" when it is none.
class LocalDataPackParseTask final : public PackParseTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalDataPackParseTask)
public:
    LocalDataPackParseTask(int ticket, DataPack::Ptr pack);
};
