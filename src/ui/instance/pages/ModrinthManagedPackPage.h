#pragma once

#include "ui/instance/pages/PlatformManagedPackPage.h"

// The managed-pack page of a Modrinth pack: the pack's versions with their changelogs in one request; an
// update to a version renames the instance after it.
class ModrinthManagedPackPage final : public PlatformManagedPackPage
{
    Q_OBJECT
public:
    // `services.packs.net` is set.
    ModrinthManagedPackPage(BaseInstance* instance, const Services& services, QWidget* parent);
};
