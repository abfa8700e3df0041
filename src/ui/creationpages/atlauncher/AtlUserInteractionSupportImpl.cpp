/*
 * Answers an ATLauncher install's questions with modal dialogs over m_parent. Each method blocks
 * until its dialog is closed and then returns the answer as plain values, so no dialog outlives
 * its call.
 */
#include "AtlUserInteractionSupportImpl.h"

#include <QMessageBox>

#include "meta/Version.h"
#include "meta/VersionList.h"
#include "ui/creationpages/atlauncher/AtlOptionalModDialog.h"
#include "ui/dialogs/VersionSelectDialog.h"

AtlUserInteractionSupportImpl::AtlUserInteractionSupportImpl(QWidget* parent,
                                                             const Net::Context& net,
                                                             const SettingsObject* settings)
    : m_parent(parent), m_net(net), m_settings(settings)
{}

std::optional<QStringList> AtlUserInteractionSupportImpl::chooseOptionalMods(const ATLauncher::PackVersion& version,
                                                                             QList<ATLauncher::VersionMod> mods)
{
    AtlOptionalModDialog dialog(m_parent, m_net, m_settings, version, std::move(mods));
    // A cancelled dialog gives nullopt, while an accepted one with nothing checked gives an empty
    // list, so the caller can tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getResult();
}

QString AtlUserInteractionSupportImpl::chooseVersion(std::shared_ptr<Meta::VersionList> versions,
                                                     QString minecraftVersion)
{
    if (!versions)
        return {};
    // The dialog gets a raw pointer; the shared pointer parameter keeps the list alive until it
    // closes.
    VersionSelectDialog dialog(versions.get(), "Choose Version", m_parent, false);
    if (!minecraftVersion.isEmpty()) {
        dialog.setExactFilter(BaseVersionList::ParentVersionRole, minecraftVersion);
        dialog.setEmptyString(tr("No versions are currently available for Minecraft %1").arg(minecraftVersion));
    } else {
        dialog.setEmptyString(tr("No versions are currently available"));
    }
    dialog.setEmptyErrorString(tr("Couldn't load or download the version lists!"));

    for (const Meta::Version::Ptr& version : versions->versions()) {
        // Preselects the first recommended version that fits. For "1.16.5", a version requiring
        // net.minecraft "1.12.2" is passed over, as is one with no net.minecraft requirement; with
        // no Minecraft version given, every version fits.
        bool qualifies = minecraftVersion.isEmpty();
        for (const Meta::Require& require : version->requirements()) {
            if (require.uid == "net.minecraft")
                qualifies = qualifies || require.equals == minecraftVersion;
        }
        if (qualifies && version->isRecommended()) {
            dialog.setCurrentVersion(version->descriptor());
            break;
        }
    }

    dialog.exec();
    const BaseVersion::Ptr selected = dialog.selectedVersion();
    // No selection gives an empty string, the same answer as a null version list above.
    return selected ? selected->descriptor() : QString();
}

void AtlUserInteractionSupportImpl::displayMessage(QString message)
{
    QMessageBox box(QMessageBox::Information, tr("Installing"), message, QMessageBox::Ok, m_parent);
    box.exec();
}
