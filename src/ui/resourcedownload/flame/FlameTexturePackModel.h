#pragma once

#include "ui/resourcedownload/KindResourceModel.h"

namespace ResourceDownload {

// The texture-pack model of the CurseForge page, over CurseForge's own client.
class FlameTexturePackModel final : public KindResourceModel
{
public:
    FlameTexturePackModel(const BaseInstance& instance, const Net::Context& net, Meta::Context* metadata);
};

}  // namespace ResourceDownload
