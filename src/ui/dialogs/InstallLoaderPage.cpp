/*
 * Sets up the version filters and the preselection in the constructor, but binds the loader's
 * version list only when the page is first opened. Pages the user never visits therefore bind no
 * list.
 */
#include "InstallLoaderPage.h"

#include <QDialog>

#include "meta/Index.h"
#include "ui/framework/BasePageContainer.h"
#include "versionmodel/PackProfile.h"

InstallLoaderPage::InstallLoaderPage(const QString& id,
                                     const QString& iconName,
                                     const QString& name,
                                     const Version& oldestVersion,
                                     PackProfile* profile)
    : VersionSelectWidget(nullptr), m_id(id), m_iconName(iconName), m_name(name), m_index(profile->metadataIndex())
{
    const QString gameVersion = profile->getComponentVersion("net.minecraft");
    setEmptyString(tr("No versions are currently available for Minecraft %1").arg(gameVersion));
    // With a floor of 1.14, a 1.12.2 game also gets the impossible exact filter below; a 1.14 game
    // does not, as the comparison is strict.
    setExactIfPresentFilter(BaseVersionList::ParentVersionRole, gameVersion);
    // No version carries this parent game version: a loader that needs a newer game lists nothing.
    if (!oldestVersion.isEmpty() && Version(gameVersion) < oldestVersion)
        setExactFilter(BaseVersionList::ParentVersionRole, "AAA");
    if (const QString installed = profile->getComponentVersion(m_id); !installed.isEmpty())
        setCurrentVersion(installed);
}

QIcon InstallLoaderPage::icon() const
{
    return QIcon::fromTheme(m_iconName);
}

void InstallLoaderPage::openedImpl()
{
    if (m_loaded)
        return;
    // Without an index m_loaded stays false, so the next opening tries again.
    if (m_index) {
        initialize(m_index->get(m_id).get());
        m_loaded = true;
    }
}

void InstallLoaderPage::setParentContainer(BasePageContainer* container)
{
    BasePage::setParentContainer(container);
    auto* widget = dynamic_cast<QWidget*>(container);
    // A double click on a version accepts the dialog around the container; a container outside a
    // QDialog gets no such shortcut.
    if (auto* dialog = widget ? qobject_cast<QDialog*>(widget->window()) : nullptr)
        connect(view(), &QAbstractItemView::doubleClicked, dialog, &QDialog::accept);
}
