/*
 * Declares the Modrinth pages of the resource download dialog, one for each kind of resource. The
 * mod page adds nothing but a constructor to its platform base, while the four pack pages answer
 * the base's questions about identity, icon and metadata with constants. Those answers are the
 * same in all four, so what tells the pages apart is their base class and the search model their
 * constructor installs.
 */
#pragma once

#include "ui/resourcedownload/PlatformModPage.h"
#include "ui/resourcedownload/ResourcePages.h"

namespace ResourceDownload {

// The Modrinth mod page.
class ModrinthModPage final : public PlatformModPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthModPage)
public:
    ModrinthModPage(ResourceDownloadDialog* dialog, BaseInstance& instance, const ResourceDownloadServices& services);
};

// Lists resource packs. The overrides depend on no member state, so they give the same answers
// whatever the instance or the search holds.
class ModrinthResourcePackPage final : public ResourcePackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthResourcePackPage)
public:
    // Passes all three arguments on to the base and reads `services.net` again for the search
    // model.
    ModrinthResourcePackPage(ResourceDownloadDialog* dialog,
                             BaseInstance& instance,
                             const ResourceDownloadServices& services);

    // The other pack pages here return this id too, so it names the platform and cannot tell one
    // kind of page from another.
    QString id() const override { return "modrinth"; }
    QString displayName() const override { return "Modrinth"; }
    // The icon is looked up in the current theme at each call, so a theme change shows the next
    // time it is asked for.
    QIcon icon() const override { return QIcon::fromTheme("modrinth"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    // Must stay equal to the base name given to the search model in the constructor.
    QString metaEntryBase() const override { return "ModrinthPacks"; }
    QString debugName() const override { return "Modrinth"; }
};

// Lists texture packs; its model needs the metadata context as well as the network, so `services`
// has to supply both.
class ModrinthTexturePackPage final : public TexturePackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthTexturePackPage)
public:
    ModrinthTexturePackPage(ResourceDownloadDialog* dialog,
                            BaseInstance& instance,
                            const ResourceDownloadServices& services);

    QString id() const override { return "modrinth"; }
    QString displayName() const override { return "Modrinth"; }
    QIcon icon() const override { return QIcon::fromTheme("modrinth"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return "ModrinthPacks"; }
    QString debugName() const override { return "Modrinth"; }
};

// Lists shader packs, with a model built from the instance and the network context alone.
class ModrinthShaderPackPage final : public ShaderPackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthShaderPackPage)
public:
    ModrinthShaderPackPage(ResourceDownloadDialog* dialog,
                           BaseInstance& instance,
                           const ResourceDownloadServices& services);

    QString id() const override { return "modrinth"; }
    QString displayName() const override { return "Modrinth"; }
    QIcon icon() const override { return QIcon::fromTheme("modrinth"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return "ModrinthPacks"; }
    QString debugName() const override { return "Modrinth"; }
};

// Lists data packs, whose model searches for them as data packs but asks for their versions as
// mods.
class ModrinthDataPackPage final : public DataPackResourcePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthDataPackPage)
public:
    ModrinthDataPackPage(ResourceDownloadDialog* dialog,
                         BaseInstance& instance,
                         const ResourceDownloadServices& services);

    QString id() const override { return "modrinth"; }
    QString displayName() const override { return "Modrinth"; }
    QIcon icon() const override { return QIcon::fromTheme("modrinth"); }
    QString helpPage() const override { return {}; }
    bool shouldDisplay() const override { return true; }
    QString metaEntryBase() const override { return "ModrinthPacks"; }
    QString debugName() const override { return "Modrinth"; }
};

}  // namespace ResourceDownload
