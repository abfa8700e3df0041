#pragma once

#include <memory>

#include "modplatform/flame/FlameAPI.h"
#include "ui/instance/pages/ManagedPackPage.h"

// The managed-pack page of a CurseForge pack: the pack's files, each changelog asked for as it is chosen;
// an update keeps the instance's name.
class FlameManagedPackPage final : public ManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameManagedPackPage)
public:
    // `services.packs.net` is set.
    FlameManagedPackPage(BaseInstance* instance,
                         InstanceWindow* window,
                         const Services& services,
                         QWidget* parent = nullptr);
    ~FlameManagedPackPage() override;

    QString helpPage() const override { return "curseforge-managed-pack"; }
    void parseManagedPack() override;
    QString url() const override;

public Q_SLOTS:
    void suggestVersion() override;
    void update() override;
    void updateFromFile() override;

private:
    void requestChangelog(const ModPlatform::IndexedVersion& version);

    Task::Ptr m_fetchJob;
    ModPlatform::IndexedPack::Ptr m_pack;
    // Shared with the jobs it makes, which may outlive the page.
    std::shared_ptr<FlameAPI> m_api;
    Task::Ptr m_changelogJob;
};
