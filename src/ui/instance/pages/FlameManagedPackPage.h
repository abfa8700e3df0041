#pragma once

#include "ui/instance/pages/PlatformManagedPackPage.h"

// The managed-pack page of a CurseForge pack: the pack's files, each changelog asked for as it is chosen;
// an update keeps the instance's name.
class FlameManagedPackPage final : public PlatformManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameManagedPackPage)
public:
    // `services.packs.net` is set.
    FlameManagedPackPage(BaseInstance* instance,
                         ManagedPackHost* host,
                         const Services& services,
                         QWidget* parent = nullptr);

    QString helpPage() const override { return "curseforge-managed-pack"; }
    void parseManagedPack() override;

protected:
    void showChangelog(const ModPlatform::IndexedVersion& version) override;
    QString updateFileFilter() const override { return tr("CurseForge pack") + " (*.zip)"; }

private:
    Task::Ptr m_changelogJob;
};
