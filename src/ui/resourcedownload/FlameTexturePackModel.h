#pragma once

#include "TexturePackResourceModel.h"

namespace ResourceDownload {

// The texture-pack model of the CurseForge page: it searches the instance's own game version, lists every
// file of a project and hides the files CurseForge offers no download address for.
class FlameTexturePackModel final : public TexturePackResourceModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameTexturePackModel)
public:
    FlameTexturePackModel(const BaseInstance& instance, const Net::Context& net, Meta::Context* metadata);

    QString debugName() const override { return "Flame (Model)"; }
    QString metaEntryBase() const override { return "FlameMods"; }
    bool optedOut(const ModPlatform::IndexedVersion& version) const override { return version.downloadUrl.isEmpty(); }

    ResourceAPI::SearchArgs createSearchArguments() override;
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override;
};

}  // namespace ResourceDownload
