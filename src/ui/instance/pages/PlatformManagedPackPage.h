#pragma once

#include <functional>
#include <memory>

#include "ui/instance/pages/ManagedPackPage.h"

// The managed-pack page of a pack whose platform lists its versions through an API: the versions fetched
// once, the chosen one suggested with its changelog, and the update to it or to a chosen archive. A
// platform's page says how its changelog is shown and what sets it apart.
class PlatformManagedPackPage : public ManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformManagedPackPage)
public:
    ~PlatformManagedPackPage() override;

    QString url() const override;

public Q_SLOTS:
    void suggestVersion() override;
    void update() override;
    void updateFromFile() override;

protected:
    struct Platform
    {
        // The page images' cache entry, which the changelog images share.
        QString metaEntry;
        // The site's address of a project, the project id left off.
        QString projectPage;
        // Whether an update renames the instance after the new version.
        bool namedAfterVersion = false;
    };

    // `api` is shared with the jobs the page makes, which may outlive it.
    PlatformManagedPackPage(BaseInstance* instance,
                            ManagedPackHost* host,
                            const Services& services,
                            std::shared_ptr<const ResourceAPI> api,
                            Platform platform,
                            QWidget* parent);

    void fetchPackVersions(std::function<bool(const ModPlatform::IndexedVersion&)> isInstalled);
    // Shows the changelog of the version just suggested.
    virtual void showChangelog(const ModPlatform::IndexedVersion& version) = 0;
    // The file dialog's filter for an update archive.
    virtual QString updateFileFilter() const = 0;

    ModPlatform::IndexedPack::Ptr m_pack;
    const std::shared_ptr<const ResourceAPI> m_api;

private:
    const Platform m_platform;
    Task::Ptr m_fetchJob;
};
