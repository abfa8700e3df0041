/*
 * Fills in the fixed arguments of the general kind model for texture packs. Each model creates its
 * own FlameAPI on the given network context, and passes the metadata on for the base to use.
 */
#include "FlameTexturePackModel.h"

#include "modplatform/flame/FlameAPI.h"

namespace ResourceDownload {

FlameTexturePackModel::FlameTexturePackModel(const BaseInstance& instance,
                                             const Net::Context& net,
                                             Meta::Context* metadata)
    : KindResourceModel(ResourceKinds::texturePacks(),
                        instance,
                        std::make_shared<FlameAPI>(net),
                        "Flame",
                        "FlameMods",
                        net,
                        metadata,
                        true)
{}

}  // namespace ResourceDownload
