#pragma once

#include "ui/instance/pages/PlatformManagedPackPage.h"

// The managed-pack page of a CurseForge pack: the pack's files, each changelog asked for as it is chosen;
// an update keeps the instance's name.
class FlameManagedPackPage final : public PlatformManagedPackPage
{
    Q_OBJECT
public:
    // `services.packs.net` is set.
    FlameManagedPackPage(BaseInstance* instance, const Services& services, QWidget* parent);
};
