/*
 * Declares a mod page that answers questions about its identity, texts and icon by forwarding to
 * one shared platform object, and overrides the hooks for filter, categories and links.
 */
#pragma once

#include <memory>

#include "modplatform/Platform.h"
#include "ui/resourcedownload/ModPage.h"

namespace ResourceDownload {

// The mod page of one platform: its names, icon, search client, filter and categories come from the platform.
class PlatformModPage : public ModPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformModPage)
public:
    // The platform must not be null: the constructor and the getters below dereference it
    // unchecked.
    PlatformModPage(ResourceDownloadDialog* dialog,
                    BaseInstance& instance,
                    const ResourceDownloadServices& services,
                    std::shared_ptr<const ModPlatform::Platform> platform);

    // ResourceDownloadDialog::setResourceMetadata() selects a page by the platform's id, so this
    // must stay that same string.
    QString id() const override { return QString::fromLatin1(m_platform->id()); }
    QString displayName() const override { return m_platform->readableName(); }
    QIcon icon() const override { return QIcon::fromTheme(m_platform->iconName()); }
    QString helpPage() const override { return m_platform->modsHelpPage(); }
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return m_platform->metaEntryBase(); }
    QString debugName() const override { return m_platform->debugName(); }

    std::unique_ptr<ModFilterWidget> createFilterWidget() override;
    void prepareProviderCategories() override;

public slots:
    void openUrl(const QUrl& url) override;

private:
    const std::shared_ptr<const ModPlatform::Platform> m_platform;
    // Null until categories are requested, and also when the platform returned no task.
    Task::Ptr m_categoriesTask;
};

}  // namespace ResourceDownload
