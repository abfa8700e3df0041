#include "ModrinthManagedPackPage.h"

#include "base/BuildConfig.h"
#include "instances/BaseInstance.h"
#include "modpacks/ModpackLogging.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "ui_ManagedPackPage.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

ModrinthManagedPackPage::ModrinthManagedPackPage(BaseInstance* instance,
                                                 ManagedPackHost* host,
                                                 const Services& services,
                                                 QWidget* parent)
    : PlatformManagedPackPage(instance,
                              host,
                              services,
                              std::make_shared<ModrinthAPI>(*services.packs.net),
                              {"ModrinthPacks", BuildConfig.modrinthSiteUrl + "/mod/", true},
                              parent)
{}

void ModrinthManagedPackPage::parseManagedPack()
{
    qCDebug(modpackLogC) << "Parsing Modrinth pack";
    if (m_loaded)
        return;
    ui->changelogTextBrowser->setPlainText(tr("Fetching changelogs..."));
    const QString installed = m_instance->getManagedPackVersionName();
    fetchPackVersions(
        [installed](const ModPlatform::IndexedVersion& version) { return version.displayName == installed; });
}

void ModrinthManagedPackPage::showChangelog(const ModPlatform::IndexedVersion& version)
{
    ui->changelogTextBrowser->setHtml(StringUtils::htmlListPatch(markdownToHTML(version.changelog)));
}
