#pragma once

#include "ui/instance/pages/PlatformManagedPackPage.h"

// The managed-pack page of a Modrinth pack: the pack's versions with their changelogs in one request; an
// update to a version renames the instance after it.
class ModrinthManagedPackPage final : public PlatformManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthManagedPackPage)
public:
    // `services.packs.net` is set.
    ModrinthManagedPackPage(BaseInstance* instance,
                            ManagedPackHost* host,
                            const Services& services,
                            QWidget* parent = nullptr);

    QString helpPage() const override { return "modrinth-managed-pack"; }
    void parseManagedPack() override;

protected:
    void showChangelog(const ModPlatform::IndexedVersion& version) override;
    QString updateFileFilter() const override { return tr("Modrinth pack") + " (*.mrpack *.zip)"; }
};
