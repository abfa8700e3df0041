#pragma once

#include "resources/PackParseTask.h"
#include "resources/packs/ShaderPack.h"

// Reads one shader pack completely; fails with "this is not a shader pack" when it is none.
class LocalShaderPackParseTask final : public PackParseTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalShaderPackParseTask)
public:
    LocalShaderPackParseTask(int ticket, ShaderPack::Ptr pack);
};
