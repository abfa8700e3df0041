/*
 * Runs the managed-pack page from a platform's pack format, so that differences between platforms
 * are data and optional functions. parseManagedPack() starts the version fetch that fills the
 * pack; suggestVersion() then shows the chosen version's changelog, and update() or
 * updateFromFile() passes the choice to the base class. Changelogs come either with the version
 * list or through a separate request per version, whose reply is checked against the current
 * choice.
 */
#include "PlatformManagedPackPage.h"

#include <QCoreApplication>
#include <QPointer>

#include "instances/BaseInstance.h"
#include "modpacks/ModpackLogging.h"
#include "ui_ManagedPackPage.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

// The members are initialised in the header's order: m_platform first, because the format and the
// client are both taken from it after the argument has been moved away. The format is dereferenced
// unchecked, so the platform must have one.
PlatformManagedPackPage::PlatformManagedPackPage(BaseInstance* instance,
                                                 const Services& services,
                                                 ModPlatform::PlatformRegistry::Entry platform,
                                                 QWidget* parent)
    : ManagedPackPage(instance, nullptr, services, parent)
    , m_platform(std::move(platform))
    , m_format(*m_platform->managedPack())
    , m_api(m_platform->createClient(*services.packs.net))
{
    // The page images' cache entry, which the changelog images share.
    ui->changelogTextBrowser->setMetaEntry(m_platform->metaEntryBase());
}

PlatformManagedPackPage::~PlatformManagedPackPage() = default;

QString PlatformManagedPackPage::url() const
{
    // Encoding keeps the id a single path segment: "a/b" becomes "a%2Fb".
    return m_format.projectPage + QString::fromUtf8(QUrl::toPercentEncoding(m_instance->getManagedPackID()));
}

void PlatformManagedPackPage::parseManagedPack()
{
    qCDebug(modpackLogC).noquote() << "Parsing" << m_platform->debugName() << "pack";
    // Returning here also keeps the loading note from replacing a changelog already shown.
    if (m_loaded)
        return;
    if (m_format.loadingNote)
        ui->changelogTextBrowser->setPlainText(translated(m_format.loadingNote));
    // The installed version as it is when the versions are asked for.
    const QString installedId = m_instance->getManagedPackVersionID();
    const QString installedName = m_instance->getManagedPackVersionName();
    fetchVersions(
        m_api, m_fetchJob, m_pack,
        [isInstalled = m_format.isInstalled, installedId, installedName](const ModPlatform::IndexedVersion& version) {
            // A format without this test marks no version as installed.
            return isInstalled && isInstalled(version, installedId, installedName);
        });
}

void PlatformManagedPackPage::suggestVersion()
{
    if (!m_pack || m_pack->versions.isEmpty()) {
        setFailState();
        return;
    }
    // With no match in the list, the page stays as it is.
    const ModPlatform::IndexedVersion* version = chosenVersion(m_pack);
    if (!version)
        return;
    showChangelog(*version);
    ManagedPackPage::suggestVersion();
}

void PlatformManagedPackPage::update()
{
    updateToChosenVersion(m_pack, m_format.namedAfterVersion);
}

void PlatformManagedPackPage::updateFromFile()
{
    const QString file = chooseUpdateFile(translated(m_format.updateFileKind) + ' ' + m_format.updateFilePatterns);
    // An empty path means no archive was picked. A local archive is passed on as not trusted and
    // without a version id or name.
    if (!file.isEmpty())
        updatePack(QUrl::fromLocalFile(file), false, QString(), QString());
}

void PlatformManagedPackPage::showChangelog(const ModPlatform::IndexedVersion& version)
{
    // Without a request function the version already carries its changelog, as Markdown; a
    // requested one is set as HTML without that conversion.
    if (!m_format.requestChangelog) {
        ui->changelogTextBrowser->setHtml(StringUtils::htmlListPatch(markdownToHTML(version.changelog)));
        return;
    }
    // Until the chosen file's changelog is there, the browser shows its placeholder, not the last one.
    ui->changelogTextBrowser->clear();
    if (m_changelogJob && m_changelogJob->isRunning())
        m_changelogJob->abort();
    // Asked without waiting: a reply for a file no longer chosen, or after the page is gone, is dropped.
    const QPointer<PlatformManagedPackPage> self(this);
    const QVariant fileId = version.fileId;
    ResourceAPI::Callback<QString> callbacks;
    callbacks.onSucceed = [self, fileId](QString& changelog) {
        if (!self)
            return;
        // The choice is looked up again when the reply arrives: if file 10 was asked for and 11 is
        // now selected, the ids differ and 11's text stays.
        const ModPlatform::IndexedVersion* chosen = self->chosenVersion(self->m_pack);
        if (chosen && chosen->fileId == fileId)
            self->ui->changelogTextBrowser->setHtml(StringUtils::htmlListPatch(changelog));
    };
    m_changelogJob = m_format.requestChangelog(*m_api, *m_pack, version, std::move(callbacks));
    // The format may return no job; the browser then stays cleared.
    if (m_changelogJob) {
        ResourceAPI::keepAlive(m_changelogJob, m_api);
        m_changelogJob->start();
    }
}

QString PlatformManagedPackPage::translated(const char* text) const
{
    return QCoreApplication::translate("PlatformManagedPackPage", text);
}
