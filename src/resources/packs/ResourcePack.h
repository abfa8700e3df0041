#pragma once

#include "resources/packs/DataPack.h"

// A resource pack: read like a data pack, with the resource-pack format table.
class ResourcePack final : public DataPack
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourcePack)
public:
    using Ptr = shared_qobject_ptr<ResourcePack>;
    using DataPack::DataPack;

    PackFormatTable mappings() const override;
};
