#include "FlameManagedPackPage.h"

#include <QPointer>

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "modpacks/ModpackLogging.h"
#include "modplatform/flame/FlameAPI.h"
#include "ui_ManagedPackPage.h"
#include "util/StringUtils.h"

FlameManagedPackPage::FlameManagedPackPage(BaseInstance* instance,
                                           ManagedPackHost* host,
                                           const Services& services,
                                           QWidget* parent)
    : PlatformManagedPackPage(instance,
                              host,
                              services,
                              std::make_shared<FlameAPI>(*services.packs.net),
                              {"FlameMods", BuildConfig.curseForgeSiteUrl + "/projects/", false},
                              parent)
{}

void FlameManagedPackPage::parseManagedPack()
{
    qCDebug(modpackLogC) << "Parsing Flame pack";
    // Not a number (or too big) is 0, which names no file.
    const int installed = m_instance->getManagedPackVersionID().toInt();
    fetchPackVersions(
        [installed](const ModPlatform::IndexedVersion& version) { return version.fileId.toInt() == installed; });
}

void FlameManagedPackPage::showChangelog(const ModPlatform::IndexedVersion& version)
{
    // Until the chosen file's changelog is there, the browser shows its placeholder, not the last one.
    ui->changelogTextBrowser->clear();
    if (m_changelogJob && m_changelogJob->isRunning())
        m_changelogJob->abort();
    bool projectIsNumber = false;
    const int projectId = m_pack->projectId.toInt(&projectIsNumber);
    const QVariant fileId = version.fileId;
    if (!projectIsNumber)
        return;
    // Asked without waiting: a reply for a file no longer chosen, or after the page is gone, is dropped.
    const QPointer<FlameManagedPackPage> self(this);
    ResourceAPI::Callback<QString> callbacks;
    callbacks.onSucceed = [self, fileId](QString& changelog) {
        if (!self)
            return;
        const ModPlatform::IndexedVersion* chosen = self->chosenVersion(self->m_pack);
        if (chosen && chosen->fileId == fileId)
            self->ui->changelogTextBrowser->setHtml(StringUtils::htmlListPatch(changelog));
    };
    // The constructor made the client a FlameAPI.
    const auto& flame = static_cast<const FlameAPI&>(*m_api);
    m_changelogJob = flame.getModFileChangelog(projectId, fileId.toInt(), std::move(callbacks));
    if (m_changelogJob) {
        ResourceAPI::keepAlive(m_changelogJob, m_api);
        m_changelogJob->start();
    }
}
