#include "ModrinthManagedPackPage.h"

#include <QComboBox>
#include <QPushButton>

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "modpacks/ModpackLogging.h"
#include "ui_ManagedPackPage.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

ModrinthManagedPackPage::ModrinthManagedPackPage(BaseInstance* instance,
                                                 InstanceWindow* window,
                                                 const Services& services,
                                                 QWidget* parent)
    : ManagedPackPage(instance, window, services, parent), m_api(std::make_shared<ModrinthAPI>(*services.packs.net))
{
    // Images of the changelogs are cached with the platform's other page images.
    ui->changelogTextBrowser->setMetaEntry("ModrinthPacks");
}

ModrinthManagedPackPage::~ModrinthManagedPackPage() = default;

QString ModrinthManagedPackPage::url() const
{
    return BuildConfig.modrinthSiteUrl + "/mod/" +
           QString::fromUtf8(QUrl::toPercentEncoding(m_instance->getManagedPackID()));
}

void ModrinthManagedPackPage::parseManagedPack()
{
    qCDebug(modpackLogC) << "Parsing Modrinth pack";
    if (m_loaded)
        return;
    ui->changelogTextBrowser->setPlainText(tr("Fetching changelogs..."));
    const QString installed = m_instance->getManagedPackVersionName();
    fetchVersions(m_api, m_fetchJob, m_pack,
                  [installed](const ModPlatform::IndexedVersion& version) { return version.displayName == installed; });
}

void ModrinthManagedPackPage::suggestVersion()
{
    if (!m_pack || m_pack->versions.isEmpty()) {
        setFailState();
        return;
    }
    const ModPlatform::IndexedVersion* version = chosenVersion(m_pack);
    if (!version)
        return;
    ui->changelogTextBrowser->setHtml(StringUtils::htmlListPatch(markdownToHTML(version->changelog)));
    ManagedPackPage::suggestVersion();
}

void ModrinthManagedPackPage::update()
{
    updateToChosenVersion(m_pack, true);
}

void ModrinthManagedPackPage::updateFromFile()
{
    const QString file = chooseUpdateFile(tr("Modrinth pack") + " (*.mrpack *.zip)");
    if (!file.isEmpty())
        updatePack(QUrl::fromLocalFile(file), false, QString(), QString());
}
