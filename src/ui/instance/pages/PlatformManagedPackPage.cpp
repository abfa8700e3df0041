#include "PlatformManagedPackPage.h"

#include "instances/BaseInstance.h"
#include "ui_ManagedPackPage.h"

PlatformManagedPackPage::PlatformManagedPackPage(BaseInstance* instance,
                                                 ManagedPackHost* host,
                                                 const Services& services,
                                                 std::shared_ptr<const ResourceAPI> api,
                                                 Platform platform,
                                                 QWidget* parent)
    : ManagedPackPage(instance, host, services, parent), m_api(std::move(api)), m_platform(std::move(platform))
{
    ui->changelogTextBrowser->setMetaEntry(m_platform.metaEntry);
}

PlatformManagedPackPage::~PlatformManagedPackPage() = default;

QString PlatformManagedPackPage::url() const
{
    return m_platform.projectPage + QString::fromUtf8(QUrl::toPercentEncoding(m_instance->getManagedPackID()));
}

void PlatformManagedPackPage::fetchPackVersions(std::function<bool(const ModPlatform::IndexedVersion&)> isInstalled)
{
    fetchVersions(m_api, m_fetchJob, m_pack, std::move(isInstalled));
}

void PlatformManagedPackPage::suggestVersion()
{
    if (!m_pack || m_pack->versions.isEmpty()) {
        setFailState();
        return;
    }
    const ModPlatform::IndexedVersion* version = chosenVersion(m_pack);
    if (!version)
        return;
    showChangelog(*version);
    ManagedPackPage::suggestVersion();
}

void PlatformManagedPackPage::update()
{
    updateToChosenVersion(m_pack, m_platform.namedAfterVersion);
}

void PlatformManagedPackPage::updateFromFile()
{
    const QString file = chooseUpdateFile(updateFileFilter());
    if (!file.isEmpty())
        updatePack(QUrl::fromLocalFile(file), false, QString(), QString());
}
