#pragma once

#include "resources/PackParseTask.h"
#include "resources/packs/TexturePack.h"

// Reads one texture pack completely; fails with "this is not a texture pack" when it is none.
class LocalTexturePackParseTask final : public PackParseTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalTexturePackParseTask)
public:
    LocalTexturePackParseTask(int ticket, TexturePack::Ptr pack);
};
