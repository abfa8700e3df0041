#pragma once

#include <functional>
#include <memory>

#include "modplatform/ManagedPackFormat.h"
#include "modplatform/PlatformRegistry.h"
#include "ui/instance/pages/ManagedPackPage.h"

// The managed-pack page of a pack whose platform lists its versions through an API: the versions fetched
// once, the chosen one suggested with its changelog, and the update to it or to a chosen archive. The platform's
// managed pack format sets one platform's page apart.
class PlatformManagedPackPage final : public ManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformManagedPackPage)
public:
    // `services.packs.net` is set and the platform has a managed pack format.
    PlatformManagedPackPage(BaseInstance* instance,
                            const Services& services,
                            ModPlatform::PlatformRegistry::Entry platform,
                            QWidget* parent);
    ~PlatformManagedPackPage() override;

    QString helpPage() const override { return m_format.helpPage; }
    QString url() const override;
    void parseManagedPack() override;

public Q_SLOTS:
    void suggestVersion() override;
    void update() override;
    void updateFromFile() override;

private:
    // Shows the changelog of the version just suggested.
    void showChangelog(const ModPlatform::IndexedVersion& version);
    QString translated(const char* text) const;

    ModPlatform::IndexedPack::Ptr m_pack;
    const ModPlatform::PlatformRegistry::Entry m_platform;
    const ModPlatform::ManagedPackFormat m_format;
    // The platform's client, shared with the jobs the page makes, which may outlive it.
    const std::shared_ptr<const ResourceAPI> m_api;
    Task::Ptr m_fetchJob;
    Task::Ptr m_changelogJob;
};
