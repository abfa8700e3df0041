/*
 * Declares one CurseForge download page for each kind of resource. Each class derives from the
 * page of its kind, which does the shared work, and adds only the provider's names, its icon and
 * its search model. FlameModPage is thinner still, since its base class is configured with a
 * platform entry. The other four repeat the same set of overrides, so a change to one of them
 * usually belongs in all four.
 */
#pragma once

#include "ui/resourcedownload/PlatformModPage.h"
#include "ui/resourcedownload/ResourcePages.h"

namespace ResourceDownload {

// The CurseForge mod page.
class FlameModPage final : public PlatformModPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameModPage)
public:
    FlameModPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);
};

// Adds no state to the base page: the constructor installs the model and the overrides return
// constants. openUrl is virtual, so a call through the base class also goes through the
// unwrapping.
class FlameResourcePackPage final : public ResourcePackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameResourcePackPage)
public:
    FlameResourcePackPage(ResourceDownloadDialog* dialog,
                          BaseInstance& instance,
                          const ResourceDownloadServices& services);

    // All four pages with this override return the same id, so it tells the provider but not the
    // kind of resource. The modpack page of the same provider uses "flame" instead.
    QString id() const override { return "curseforge"; }
    QString displayName() const override { return "CurseForge"; }
    QIcon icon() const override { return QIcon::fromTheme("flame"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    // The constructor passes the same text to the search model as a literal; keep both equal.
    QString metaEntryBase() const override { return "FlameMods"; }
    QString debugName() const override { return "Flame"; }

public slots:
    // Unwraps CurseForge's relative redirect links ("?remoteUrl=…") before handling them.
    void openUrl(const QUrl& url) override;
};

// Differs from the resource pack page in its base class and in its model, which the constructor
// creates without passing the names returned below.
class FlameTexturePackPage final : public TexturePackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameTexturePackPage)
public:
    FlameTexturePackPage(ResourceDownloadDialog* dialog,
                         BaseInstance& instance,
                         const ResourceDownloadServices& services);

    QString id() const override { return "curseforge"; }
    QString displayName() const override { return "CurseForge"; }
    QIcon icon() const override { return QIcon::fromTheme("flame"); }
    QString helpPage() const override { return {}; }
    // Does not look at the instance; the page itself never asks to be hidden.
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return "FlameMods"; }
    QString debugName() const override { return "Flame"; }

public slots:
    // Unwraps CurseForge's relative redirect links ("?remoteUrl=…") before handling them.
    void openUrl(const QUrl& url) override;
};

// Built like the resource pack page, with a shader pack model and its own FlameAPI object.
class FlameShaderPackPage final : public ShaderPackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameShaderPackPage)
public:
    FlameShaderPackPage(ResourceDownloadDialog* dialog,
                        BaseInstance& instance,
                        const ResourceDownloadServices& services);

    QString id() const override { return "curseforge"; }
    QString displayName() const override { return "CurseForge"; }
    QIcon icon() const override { return QIcon::fromTheme("flame"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return "FlameMods"; }
    // Must match the name that the constructor gives to the shader pack model.
    QString debugName() const override { return "Flame"; }

public slots:
    // Unwraps CurseForge's relative redirect links ("?remoteUrl=…") before handling them.
    void openUrl(const QUrl& url) override;
};

// Built like the resource pack page, with a data pack model. The instance is taken by reference
// and must exist when the page is built, as both the base page and the model receive it.
class FlameDataPackPage final : public DataPackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameDataPackPage)
public:
    FlameDataPackPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);

    QString id() const override { return "curseforge"; }
    QString displayName() const override { return "CurseForge"; }
    QIcon icon() const override { return QIcon::fromTheme("flame"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    // Also given to the data pack model as a literal in the constructor.
    QString metaEntryBase() const override { return "FlameMods"; }
    QString debugName() const override { return "Flame"; }

public slots:
    // Unwraps CurseForge's relative redirect links ("?remoteUrl=…") before handling them.
    void openUrl(const QUrl& url) override;
};

}  // namespace ResourceDownload
