#pragma once

#include <memory>

#include "ResourcePage.h"
#include "modplatform/Platform.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/ResourceKind.h"
#include "resources/ResourceKinds.h"

namespace ResourceDownload {

// The page of one platform for one kind of pack: its names, icon and client come from the platform, what it
// searches, its texts and the project links it follows from the kind's row. The platform pages of packs name
// no help page.
class PlatformResourcePage : public ResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformResourcePage)
public:
    // The kind must outlive the page.
    PlatformResourcePage(ResourceDownloadDialog* dialog,
                         BaseInstance& instance,
                         const ResourceDownloadServices& services,
                         const ResourceKind& kind,
                         std::shared_ptr<const ModPlatform::Platform> platform);

    QString id() const override { return QString::fromLatin1(m_platform->id()); }
    QString displayName() const override { return m_platform->readableName(); }
    QIcon icon() const override { return QIcon::fromTheme(m_platform->iconName()); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return m_platform->metaEntryBase(); }
    QString debugName() const override { return m_platform->debugName(); }
    QString resourcesString() const override { return m_kind.download.resourcesName.text(); }
    QString resourceString() const override { return m_kind.download.resourceName.text(); }
    bool supportsFiltering() const override { return false; }

public slots:
    void triggerSearch() override;
    QMap<QString, QString> urlHandlers() const override;
    void openUrl(const QUrl& url) override;

private:
    const ResourceKind& m_kind;
    const std::shared_ptr<const ModPlatform::Platform> m_platform;
};

// The page of a built-in kind over any platform, under the kind's own class name.
template <const ResourceKind& (*Row)()>
class KindPackPage : public PlatformResourcePage
{
public:
    KindPackPage(ResourceDownloadDialog* dialog,
                 BaseInstance& instance,
                 const ResourceDownloadServices& services,
                 std::shared_ptr<const ModPlatform::Platform> platform)
        : PlatformResourcePage(dialog, instance, services, Row(), std::move(platform))
    {}
};

using ResourcePackResourcePage = KindPackPage<ResourceKinds::resourcePacks>;
using TexturePackResourcePage = KindPackPage<ResourceKinds::texturePacks>;
using ShaderPackResourcePage = KindPackPage<ResourceKinds::shaderPacks>;
using DataPackResourcePage = KindPackPage<ResourceKinds::dataPacks>;

// The page of a built-in kind on a registered platform, under its own class name.
template <const ResourceKind& (*Row)(), ModPlatform::ResourceProvider Provider>
class PlatformKindPage final : public KindPackPage<Row>
{
public:
    PlatformKindPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services)
        : KindPackPage<Row>(dialog, instance, services, services.platforms->find(Provider))
    {}
};

}  // namespace ResourceDownload
