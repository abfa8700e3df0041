#include "FlameManagedPackPage.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "modpacks/ModpackLogging.h"
#include "ui_ManagedPackPage.h"
#include "util/StringUtils.h"

FlameManagedPackPage::FlameManagedPackPage(BaseInstance* instance,
                                           InstanceWindow* window,
                                           const Services& services,
                                           QWidget* parent)
    : ManagedPackPage(instance, window, services, parent), m_api(std::make_shared<FlameAPI>(*services.packs.net))
{
    // Images of the changelogs are cached with the platform's other page images.
    ui->changelogTextBrowser->setMetaEntry("FlameMods");
}

FlameManagedPackPage::~FlameManagedPackPage() = default;

QString FlameManagedPackPage::url() const
{
    return BuildConfig.curseForgeSiteUrl + "/projects/" +
           QString::fromUtf8(QUrl::toPercentEncoding(m_instance->getManagedPackID()));
}

void FlameManagedPackPage::parseManagedPack()
{
    qCDebug(modpackLogC) << "Parsing Flame pack";
    // Not a number (or too big) is 0, which names no file.
    const int installed = m_instance->getManagedPackVersionID().toInt();
    fetchVersions(m_api, m_fetchJob, m_pack, [installed](const ModPlatform::IndexedVersion& version) {
        return version.fileId.toInt() == installed;
    });
}

void FlameManagedPackPage::suggestVersion()
{
    if (!m_pack || m_pack->versions.isEmpty()) {
        setFailState();
        return;
    }
    const ModPlatform::IndexedVersion* version = chosenVersion(m_pack);
    if (!version)
        return;
    requestChangelog(*version);
    ManagedPackPage::suggestVersion();
}

void FlameManagedPackPage::requestChangelog(const ModPlatform::IndexedVersion& version)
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
    m_changelogJob = m_api->getModFileChangelog(projectId, fileId.toInt(), std::move(callbacks));
    if (m_changelogJob) {
        ResourceAPI::keepAlive(m_changelogJob, m_api);
        m_changelogJob->start();
    }
}

void FlameManagedPackPage::update()
{
    updateToChosenVersion(m_pack, false);
}

void FlameManagedPackPage::updateFromFile()
{
    const QString file = chooseUpdateFile(tr("CurseForge pack") + " (*.zip)");
    if (!file.isEmpty())
        updatePack(QUrl::fromLocalFile(file), false, QString(), QString());
}
