#include "PlatformManagedPackPage.h"

#include <QCoreApplication>
#include <QPointer>

#include "instances/BaseInstance.h"
#include "modpacks/ModpackLogging.h"
#include "ui_ManagedPackPage.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

PlatformManagedPackPage::PlatformManagedPackPage(BaseInstance* instance,
                                                 const Services& services,
                                                 Platform platform,
                                                 QWidget* parent)
    : ManagedPackPage(instance, nullptr, services, parent), m_platform(std::move(platform))
{
    ui->changelogTextBrowser->setMetaEntry(m_platform.metaEntry);
}

PlatformManagedPackPage::~PlatformManagedPackPage() = default;

QString PlatformManagedPackPage::url() const
{
    return m_platform.projectPage + QString::fromUtf8(QUrl::toPercentEncoding(m_instance->getManagedPackID()));
}

void PlatformManagedPackPage::parseManagedPack()
{
    qCDebug(modpackLogC).noquote() << "Parsing" << m_platform.name << "pack";
    if (m_loaded)
        return;
    if (m_platform.loadingNote)
        ui->changelogTextBrowser->setPlainText(translated(m_platform.loadingNote));
    fetchVersions(m_platform.api, m_fetchJob, m_pack, m_platform.installedVersion(*m_instance));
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
    const QString file = chooseUpdateFile(translated(m_platform.updateFileKind) + ' ' + m_platform.updateFilePatterns);
    if (!file.isEmpty())
        updatePack(QUrl::fromLocalFile(file), false, QString(), QString());
}

void PlatformManagedPackPage::showChangelog(const ModPlatform::IndexedVersion& version)
{
    if (!m_platform.requestChangelog) {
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
        const ModPlatform::IndexedVersion* chosen = self->chosenVersion(self->m_pack);
        if (chosen && chosen->fileId == fileId)
            self->ui->changelogTextBrowser->setHtml(StringUtils::htmlListPatch(changelog));
    };
    m_changelogJob = m_platform.requestChangelog(*m_platform.api, *m_pack, version, std::move(callbacks));
    if (m_changelogJob) {
        ResourceAPI::keepAlive(m_changelogJob, m_platform.api);
        m_changelogJob->start();
    }
}

QString PlatformManagedPackPage::translated(const char* text) const
{
    return QCoreApplication::translate(metaObject()->className(), text);
}
