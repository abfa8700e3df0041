#include "ManagedPackPage.h"

#include <QAbstractItemView>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QStyleFactory>
#include <QUrlQuery>

#include "instances/BaseInstance.h"
#include "instances/InstanceList.h"
#include "instances/InstanceStaging.h"
#include "modpacks/ModpackLogging.h"
#include "modpacks/PackFiles.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/PlatformRegistry.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "tasks/Retirement.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/instance/pages/GenericManagedPackPage.h"
#include "ui/instance/pages/ManagedPackHost.h"
#include "ui/instance/pages/NoBigComboBoxStyle.h"
#include "ui/instance/pages/PlatformManagedPackPage.h"
#include "ui/util/FileDialogs.h"
#include "ui_ManagedPackPage.h"

namespace {
// Boxes that report and do not wait: they go away once dismissed.
void showManagedPackBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox* box = CustomMessageBox::selectable(parent, title, text, icon, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// The platform whose packs have the managed pack type, among the offered platforms, or among the built-in ones
// where none are offered.
ModPlatform::PlatformRegistry::Entry packPlatform(const ModPlatform::PlatformRegistry* platforms, const QString& type)
{
    return platforms ? platforms->findByManagedPackType(type)
                     : ModPlatform::PlatformRegistry::builtIn().findByManagedPackType(type);
}

bool isManagedPackWebLink(const QUrl& url)
{
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}
}  // namespace

ManagedPackPage* ManagedPackPage::createPage(BaseInstance* instance,
                                             const QString& type,
                                             const Services& services,
                                             QWidget* parent)
{
    // Without a network the platform pages have nothing to ask.
    if (!services.packs.net)
        return new GenericManagedPackPage(instance, nullptr, services, parent);
    // A platform that needs a capability (a key) is followed only with it.
    const ModPlatform::PlatformRegistry::Entry platform = packPlatform(services.packs.platforms, type);
    if (platform && (services.capabilities & platform->requiredCapability()) == platform->requiredCapability())
        return new PlatformManagedPackPage(instance, services, platform, parent);
    return new GenericManagedPackPage(instance, nullptr, services, parent);
}

ManagedPackPage::ManagedPackPage(BaseInstance* instance,
                                 ManagedPackHost* host,
                                 const Services& services,
                                 QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , ui(std::make_unique<Ui::ManagedPackPage>())
    , m_instance(instance)
    , m_services(services)
{
    ui->setupUi(this);
    // That style draws its own pop-up and ignores the hint.
    if (!QStyleFactory::keys().contains("gtk2"))
        ui->versionsComboBox->setStyle(NoBigComboBoxStyle::getInstance(ui->versionsComboBox->style()));
    QAbstractItemView* list = ui->versionsComboBox->view();
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->reloadButton->hide();
    ui->changelogTextBrowser->setNetContext(m_services.packs.net);

    // The platform variants answer these through their overrides.
    connect(ui->versionsComboBox, &QComboBox::currentIndexChanged, this, &ManagedPackPage::suggestVersion);
    connect(ui->updateButton, &QPushButton::clicked, this, &ManagedPackPage::update);
    connect(ui->updateFromFileButton, &QPushButton::clicked, this, &ManagedPackPage::updateFromFile);
    connect(ui->reloadButton, &QPushButton::clicked, this, [this] {
        ui->reloadButton->hide();
        m_loaded = false;
        openedImpl();
    });
    connect(ui->changelogTextBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
        if (const std::optional<QUrl> target = changelogLinkTarget(link))
            DesktopServices::openUrl(*target);
    });
    connect(ui->packOrigin, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        if (isManagedPackWebLink(url))
            DesktopServices::openUrl(url);
    });
    connect(ui->urlLine, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_instance->settings()->set("ManagedPackURL", text.trimmed()); });
}

ManagedPackPage::~ManagedPackPage() = default;

QString ManagedPackPage::displayName() const
{
    const QString type = m_instance->getManagedPackType();
    if (type.isEmpty())
        return QString();
    if (const auto platform = packPlatform(m_services.packs.platforms, type))
        return platform->readableName();
    return type.left(1).toUpper() + type.mid(1);
}

QIcon ManagedPackPage::icon() const
{
    return QIcon::fromTheme(m_instance->getManagedPackType());
}

bool ManagedPackPage::shouldDisplay() const
{
    return m_instance->isManagedPack();
}

void ManagedPackPage::retranslate()
{
    ui->retranslateUi(this);
}

void ManagedPackPage::openedImpl()
{
    const QString packId = m_instance->getManagedPackID();
    if (!packId.isEmpty()) {
        ui->urlLine->hide();
        ui->packName->setText(m_instance->getManagedPackName());
        ui->packVersion->setText(m_instance->getManagedPackVersionName());
        // The id and version come from the pack: escaped, and the address quoted.
        ui->packOrigin->setText(tr("Website: <a href=\"%1\">%2</a>    |    Pack ID: %3    |    Version ID: %4")
                                    .arg(url().toHtmlEscaped(), displayName().toHtmlEscaped(), packId.toHtmlEscaped(),
                                         m_instance->getManagedPackVersionID().toHtmlEscaped()));
        parseManagedPack();
        return;
    }
    ui->packVersion->hide();
    ui->packVersionLabel->hide();
    ui->packOrigin->hide();
    ui->packOriginLabel->hide();
    ui->versionsComboBox->hide();
    ui->urlLine->show();
    ui->updateToVersionLabel->setText(tr("URL:"));
    ui->updateButton->setText(tr("Update Pack"));
    ui->updateButton->setEnabled(true);
    ui->urlLine->setText(m_instance->settings()->get("ManagedPackURL").toString().trimmed());
    ui->packName->setText(m_instance->name());
    ui->changelogTextBrowser->setPlainText(
        tr("This is a local modpack.") + "\n" +
        tr("This can be updated either using a file in %1 format or an URL.").arg(displayName()) + "\n" +
        tr("Do not use a different format than the one mentioned as it may break the instance.") + "\n" +
        tr("Make sure you also trust the URL.") + "\n");
}

void ManagedPackPage::suggestVersion()
{
    ui->updateButton->setText(tr("Update Pack"));
    ui->updateButton->setEnabled(true);
}

void ManagedPackPage::setFailState()
{
    qCDebug(modpackLogC) << "Setting fail state!";
    m_loaded = false;
    ui->versionsComboBox->blockSignals(true);
    ui->versionsComboBox->clear();
    ui->versionsComboBox->addItem(tr("Failed to search for available versions."));
    ui->versionsComboBox->blockSignals(false);
    ui->changelogTextBrowser->setPlainText(tr("Failed to request changelog data for this modpack."));
    ui->updateButton->setText(tr("Cannot update!"));
    ui->updateButton->setEnabled(false);
    ui->reloadButton->show();
}

void ManagedPackPage::fetchVersions(const std::shared_ptr<const ResourceAPI>& api,
                                    Task::Ptr& job,
                                    ModPlatform::IndexedPack::Ptr& pack,
                                    std::function<bool(const ModPlatform::IndexedVersion&)> isInstalled)
{
    if (m_loaded)
        return;
    // A fetch replaced by a newer one is still reported (as aborted); only the newest may touch the page.
    const quint64 generation = ++m_fetchGeneration;
    if (job && job->isRunning())
        job->abort();
    pack = std::make_shared<ModPlatform::IndexedPack>();
    pack->projectId = m_instance->getManagedPackID();
    const ModPlatform::IndexedPack::Ptr record = pack;

    const QPointer<ManagedPackPage> self(this);
    const auto current = [self, generation] { return self && self->m_fetchGeneration == generation; };
    ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
    callbacks.onSucceed = [this, current, record, isInstalled](QList<ModPlatform::IndexedVersion>& versions) {
        if (!current())
            return;
        record->versions = versions;
        record->versionsLoaded = true;
        ui->versionsComboBox->blockSignals(true);
        ui->versionsComboBox->clear();
        ui->versionsComboBox->blockSignals(false);
        for (const ModPlatform::IndexedVersion& version : versions) {
            QString text = version.getVersionDisplayString();
            if (isInstalled(version))
                text = tr("%1 (Current)").arg(text);
            ui->versionsComboBox->addItem(text, version.fileId);
        }
        suggestVersion();
        // An empty list has put the page into the fail state.
        m_loaded = !versions.isEmpty();
    };
    callbacks.onFail = [this, current](const QString&, int) {
        if (current())
            setFailState();
    };
    callbacks.onAbort = [this, current] {
        if (current())
            setFailState();
    };
    job = ResourceAPI::getProjectVersions(
        api, {pack, std::nullopt, std::nullopt, ModPlatform::ResourceType::Modpack, true}, std::move(callbacks));
    if (!job) {
        // The id cannot name a project on the platform.
        setFailState();
        return;
    }
    job->start();
}

std::optional<QUrl> ManagedPackPage::changelogLinkTarget(const QUrl& link)
{
    if (!link.scheme().isEmpty())
        return isManagedPackWebLink(link) ? std::optional<QUrl>(link) : std::nullopt;
    const QUrlQuery query(link);
    if (!query.hasQueryItem("remoteUrl"))
        return std::nullopt;
    const QString carried = QUrl::fromPercentEncoding(query.queryItemValue("remoteUrl", QUrl::FullyDecoded).toUtf8());
    const QUrl target(carried, QUrl::TolerantMode);
    if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https"))
        return std::nullopt;
    return target;
}

QString ManagedPackPage::renamedForVersion(const QString& name, const QString& storedVersion, const QString& newVersion)
{
    // Replacing the empty text would put the version between every character.
    if (storedVersion.isEmpty())
        return name;
    return QString(name).replace(storedVersion, newVersion);
}

const ModPlatform::IndexedVersion* ManagedPackPage::chosenVersion(const ModPlatform::IndexedPack::Ptr& pack) const
{
    const int index = ui->versionsComboBox->currentIndex();
    if (!pack || index < 0 || index >= pack->versions.size())
        return nullptr;
    return &pack->versions.at(index);
}

void ManagedPackPage::updateToChosenVersion(const ModPlatform::IndexedPack::Ptr& pack, bool namedAfterVersion)
{
    const QString address = m_instance->settings()->get("ManagedPackURL").toString().trimmed();
    if (m_instance->getManagedPackID().isEmpty() && !address.isEmpty()) {
        updatePack(QUrl(address, QUrl::TolerantMode), false, QString(), QString());
        return;
    }
    const ModPlatform::IndexedVersion* version = chosenVersion(pack);
    if (!version) {
        setFailState();
        return;
    }
    updatePack(QUrl(version->downloadUrl), true, version->fileId.toString(),
               namedAfterVersion ? version->displayName : QString(), version->displayName);
}

QString ManagedPackPage::chooseUpdateFile(const QString& filter)
{
    return FileDialogs::openFile({this, tr("Choose update file"), QDir::homePath(), filter});
}

void ManagedPackPage::updatePack(const QUrl& url,
                                 bool trustedSource,
                                 const QString& versionId,
                                 const QString& versionName,
                                 const QString& target)
{
    // A file chooser or a version question may have been open while the folder went.
    if (m_instance->currentStatus() == BaseInstance::Gone)
        return;
    const QMap<QString, QString> extraInfo{{"pack_id", m_instance->getManagedPackID()},
                                           {"pack_version_id", versionId},
                                           {"original_instance_id", m_instance->id()}};
    auto* task = new InstanceImportTask(m_services.packs, url, trustedSource, extraInfo);
    if (!versionName.isEmpty()) {
        InstanceName name(m_instance->getManagedPackName(), versionName);
        name.setTypedName(renamedForVersion(m_instance->name(), m_instance->getManagedPackVersionName(), versionName));
        task->setName(name);
    } else {
        task->setTypedName(m_instance->name());
    }
    if (m_services.packs.instances)
        task->setGroup(m_services.packs.instances->getInstanceGroup(m_instance->id()));
    task->setIconKey(m_instance->iconKey());
    // The player asked for this update: no question whether to update or make a new instance.
    task->setConfirmUpdate(false);
    // A file or an address without a version is named by its file.
    onUpdateTaskCompleted(runUpdateTask(task), target.isEmpty() ? url.fileName() : target);
}

ManagedPackPage::UpdateEnd ManagedPackPage::runUpdateTask(InstanceTask* task)
{
    if (!m_services.packs.instances) {
        delete task;
        showManagedPackBox(this, tr("Error"), tr("There is no instance list to update the instance in."),
                           QMessageBox::Critical);
        return {UpdateEnd::Kind::Reported, {}};
    }
    std::unique_ptr<InstanceStaging> staging(m_services.packs.instances->wrapInstanceTask(task));
    // A failure is told once, by the end's box, which names the version asked for.
    // The wrapper's warnings hold the task's, and what its commit could not do.
    connect(staging.get(), &Task::succeeded, this, [this, wrapper = staging.get()] {
        const QStringList warnings = wrapper->warnings();
        if (!warnings.isEmpty())
            showManagedPackBox(this, tr("Warnings"), warnings.join('\n'), QMessageBox::Warning);
    });
    connect(staging.get(), &Task::aborted, this, [this] {
        showManagedPackBox(this, tr("Task aborted"), tr("The task has been aborted by the user."),
                           QMessageBox::Information);
    });
    ProgressDialog progress(this);
    progress.setSkipButton(true, tr("Abort"));
    progress.execWithTask(staging.get());
    UpdateEnd end{UpdateEnd::Kind::Failed, staging->failReason()};
    if (staging->wasSuccessful())
        end.kind = UpdateEnd::Kind::Succeeded;
    else if (!staging->isFinished() || staging->wasAborted() || staging->failureAnswered())
        end.kind = UpdateEnd::Kind::Reported;
    Retirement::retire(staging.release());
    return end;
}

void ManagedPackPage::onUpdateTaskCompleted(const UpdateEnd& end, const QString& target) const
{
    // The folder went during the update: its window closed, and there is no instance left to report on.
    if (m_instance->currentStatus() == BaseInstance::Gone)
        return;
    switch (end.kind) {
        case UpdateEnd::Kind::Succeeded:
            if (m_host)
                m_host->closeAfterPackUpdate();
            showManagedPackBox(nullptr, tr("Update Successful"),
                               tr("The instance updated to pack version %1 successfully.")
                                   .arg(m_instance->getManagedPackVersionName()),
                               QMessageBox::Information);
            return;
        case UpdateEnd::Kind::Failed:
            showManagedPackBox(nullptr, tr("Update Failed"),
                               tr("The instance failed to update to pack version %1. Please check launcher logs for "
                                  "more information.")
                                       .arg(target) +
                                   "\n\n" + end.reason,
                               QMessageBox::Critical);
            return;
        case UpdateEnd::Kind::Reported:
            return;
    }
}
