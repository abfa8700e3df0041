#pragma once

#include <memory>

#include "modplatform/modrinth/ModrinthAPI.h"
#include "ui/instance/pages/ManagedPackPage.h"

// The managed-pack page of a Modrinth pack: the pack's versions with their changelogs in one request; an
// update to a version renames the instance after it.
class ModrinthManagedPackPage final : public ManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthManagedPackPage)
public:
    // `services.packs.net` is set.
    ModrinthManagedPackPage(BaseInstance* instance,
                            InstanceWindow* window,
                            const Services& services,
                            QWidget* parent = nullptr);
    ~ModrinthManagedPackPage() override;

    QString helpPage() const override { return "modrinth-managed-pack"; }
    void parseManagedPack() override;
    QString url() const override;

public Q_SLOTS:
    void suggestVersion() override;
    void update() override;
    void updateFromFile() override;

private:
    Task::Ptr m_fetchJob;
    ModPlatform::IndexedPack::Ptr m_pack;
    // Shared with the jobs it makes, which may outlive the page.
    std::shared_ptr<ModrinthAPI> m_api;
};
