#pragma once

#include <functional>
#include <memory>

#include "ui/instance/pages/ManagedPackPage.h"

// The managed-pack page of a pack whose platform lists its versions through an API: the versions fetched
// once, the chosen one suggested with its changelog, and the update to it or to a chosen archive. A
// platform's page gives the value that sets it apart.
class PlatformManagedPackPage : public ManagedPackPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformManagedPackPage)
public:
    using InstalledVersion = std::function<bool(const ModPlatform::IndexedVersion& version)>;
    // Asks the page's client for the changelog of a version of the pack.
    using ChangelogRequest = std::function<Task::Ptr(const ResourceAPI& api,
                                                     const ModPlatform::IndexedPack& pack,
                                                     const ModPlatform::IndexedVersion& version,
                                                     ResourceAPI::Callback<QString> callbacks)>;

    // Its texts are marked for translation (QT_TRANSLATE_NOOP) in the context of the platform's page class.
    struct Platform
    {
        // The platform's client, shared with the jobs the page makes, which may outlive it.
        std::shared_ptr<const ResourceAPI> api;
        // The platform as the log names it.
        QString name;
        QString helpPage;
        // The page images' cache entry, which the changelog images share.
        QString metaEntry;
        // The site's address of a project, the project id left off.
        QString projectPage;
        // Whether an update renames the instance after the new version.
        bool namedAfterVersion = false;
        // The kind of archive an update may come from, and its file patterns.
        const char* updateFileKind = nullptr;
        QString updateFilePatterns;
        // What the changelog shows while the versions load, if anything.
        const char* loadingNote = nullptr;
        // Tells the version `instance` has, as it is when its versions are asked for.
        std::function<InstalledVersion(const BaseInstance& instance)> installedVersion;
        // Asks for the changelog of a version, which may answer nothing; without it each version brings its
        // changelog as Markdown.
        ChangelogRequest requestChangelog;
    };

    ~PlatformManagedPackPage() override;

    QString helpPage() const override { return m_platform.helpPage; }
    QString url() const override;
    void parseManagedPack() override;

public Q_SLOTS:
    void suggestVersion() override;
    void update() override;
    void updateFromFile() override;

protected:
    PlatformManagedPackPage(BaseInstance* instance, const Services& services, Platform platform, QWidget* parent);

private:
    // Shows the changelog of the version just suggested.
    void showChangelog(const ModPlatform::IndexedVersion& version);
    QString translated(const char* text) const;

    ModPlatform::IndexedPack::Ptr m_pack;
    const Platform m_platform;
    Task::Ptr m_fetchJob;
    Task::Ptr m_changelogJob;
};
