/*
 * Searches the Technic platform and suggests installing the selected pack, either from a single
 * archive or from a Solder server. The selection is copied into m_currentPack, which is then
 * filled in steps: requestMetadata gets the platform's data, and for a Solder pack
 * requestSolderPack gets the list of builds. After each successful step metadataLoaded redraws the
 * description and the version box and ends in selectVersion, which makes the task. Both requests
 * share m_metaJob, and their answers count only while the pack with the same slug is still
 * selected.
 */
#include "TechnicPage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "modpacks/ModpackLogging.h"
#include "modpacks/technic/SingleZipPackInstallTask.h"
#include "modpacks/technic/SolderPackInstallTask.h"
#include "modpacks/technic/SolderPackManifest.h"
#include "modpacks/technic/TechnicListModel.h"
#include "modplatform/technic/TechnicHosts.h"
#include "net/ApiDownload.h"
#include "net/FailureText.h"
#include "net/NetJob.h"
#include "net/WebAddress.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/PackPageWidgets.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProjectItemDelegate.h"
#include "ui/widgets/ProgressWidget.h"
#include "ui_TechnicPage.h"
#include "util/Json.h"
#include "util/StringUtils.h"

namespace {
void showTechnicError(QWidget* parent, const QString& reason)
{
    // The unique_ptr deletes the box when exec() returns; otherwise it would live on as a child of
    // the page.
    std::unique_ptr<QMessageBox> box(
        CustomMessageBox::selectable(parent, TechnicPage::tr("Error"), reason, QMessageBox::Critical, QMessageBox::Ok));
    box->exec();
}

void logUnparsable(const char* source, const QJsonParseError& error, const QByteArray& answer)
{
    qCWarning(modpackLogC).noquote() << "Error while parsing JSON response from" << source << "at" << error.offset
                                     << "reason:" << error.errorString();
    // The answer is logged whole, so that the offset above can be looked up in it.
    qCWarning(modpackLogC) << answer;
}
}  // namespace

TechnicPage::TechnicPage(NewInstanceSuggestions* dialog,
                         const PackServices& services,
                         const SettingsObject* settings,
                         QWidget* parent)
    : PackSearchPage({"technic", "Technic", "technic", "Technic-platform"}, dialog, services, parent)
    , ui(std::make_unique<Ui::TechnicPage>())
{
    setUpForm(*ui);
    setSearchEdit(ui->searchEdit);
    m_model = new Technic::ListModel(*m_services.net, settings, this);
    ui->packView->setModel(m_model);

    PackPageWidgets::limitVersionPopup(ui->versionSelectionBox);

    searchAsTyped([this] { triggerSearch(); });

    m_fetchProgress = PackPageWidgets::addSearchProgress(ui->verticalLayout, 1, this);

    // Setting the model gave the view a new selection model, so this connection has to come after
    // setModel.
    connect(ui->packView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TechnicPage::onSelectionChanged);
    connect(ui->versionSelectionBox, &QComboBox::currentTextChanged, this, &TechnicPage::onVersionSelectionChanged);
    PackPageWidgets::openOnlyWebLinks(ui->packDescription);
    ui->packView->setItemDelegate(new ProjectItemDelegate(this));
}

TechnicPage::~TechnicPage() = default;

void TechnicPage::openedImpl()
{
    suggestCurrent();
    // The search runs on each opening, with whatever text the box holds.
    triggerSearch();
}

void TechnicPage::triggerSearch()
{
    m_model->searchWithTerm(ui->searchEdit->text());
    // Has to follow the search, because the progress bar watches the job which that search
    // started.
    m_fetchProgress->watch(m_model->activeSearchJob().get());
}

void TechnicPage::onSelectionChanged(QModelIndex first, QModelIndex)
{
    // Emptying a filled box calls onVersionSelectionChanged with an empty text, which clears the
    // version of the former pack.
    ui->versionSelectionBox->clear();
    if (first.isValid()) {
        // This is a copy, and what the requests add to it is not written back to the model.
        // Selecting the pack again later therefore asks for its metadata again.
        m_currentPack = first.data(Qt::UserRole).value<Technic::Modpack>();
        suggestCurrent();
    } else if (isOpened) {
        m_dialog->setSuggestedPack(QString(), nullptr);
    }
}

void TechnicPage::suggestCurrent()
{
    if (!isOpened)
        return;
    // No pack has been selected yet, as on the first opening, so there is nothing to suggest.
    if (m_currentPack.unfilled) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    const QString iconKey = "technic_" + m_currentPack.logoName;
    m_model->getLogo(m_currentPack.logoName, m_currentPack.logoUrl,
                     [this, iconKey](const QString& path) { m_dialog->setSuggestedIconFromFile(path, iconKey); });
    // The metadata holds the address to install from, so without it no task can be made yet;
    // metadataLoaded then goes on once the answer is in.
    if (m_currentPack.metadataReady)
        metadataLoaded();
    else
        requestMetadata();
}

void TechnicPage::requestMetadata()
{
    const QString slug = m_currentPack.slug;
    // The base address has to end with a slash, as "modpack" follows it directly. Slug and build
    // are percent-encoded, so that "my pack" becomes "my%20pack" and a slash or question mark
    // cannot change the address.
    const QUrl url(QString("%1modpack/%2?build=%3")
                       .arg(Technic::apiBaseUrl(*m_services.net), QUrl::toPercentEncoding(slug),
                            QUrl::toPercentEncoding(Technic::buildId())),
                   QUrl::TolerantMode);
    auto job = makeShared<NetJob>(QString("Technic::PackMeta(%1)").arg(m_currentPack.name), *m_services.net);
    auto [download, response] = Net::ApiDownload::makeByteArray(url);
    job->addNetAction(download);
    Task* started = job.get();
    connect(job.get(), &Task::succeeded, this, [this, started, slug, response = response] {
        const QByteArray answer = *response;
        // A newer request may have taken the place of this one; its job must not be dropped here.
        if (m_metaJob.get() == started)
            m_metaJob.reset();
        // The player has gone to another pack meanwhile, and these data would end up in the wrong
        // one.
        if (m_currentPack.slug != slug)
            return;
        QJsonParseError parseError{};
        // An answer that is no JSON, or no object, gives an empty object here; the parse error
        // tells the first case, and the missing key the second.
        const QJsonObject object = QJsonDocument::fromJson(answer, &parseError).object();
        if (parseError.error != QJsonParseError::NoError) {
            logUnparsable("Technic", parseError, answer);
            return;
        }
        // The key has to be there even for a Solder pack, where its value is not a string, such as
        // null, and "solder" holds the address instead.
        if (!object.contains("url")) {
            qCWarning(modpackLogC) << "Json doesn't contain an url key";
            return;
        }
        const QJsonValue packUrl = object.value("url");
        if (packUrl.isString()) {
            m_currentPack.url = packUrl.toString();
        } else if (object.value("solder").isString()) {
            m_currentPack.url = object.value("solder").toString();
            m_currentPack.isSolder = true;
        } else {
            qCWarning(modpackLogC) << "Json doesn't contain a valid url or solder key";
            return;
        }
        // A missing or non-text value reads as an empty string, so these fields are optional.
        m_currentPack.minecraftVersion = object.value("minecraft").toString();
        m_currentPack.platformUrl = object.value("platformUrl").toString();
        m_currentPack.author = object.value("user").toString();
        m_currentPack.description = object.value("description").toString();
        m_currentPack.currentVersion = object.value("version").toString();
        // From here on suggestCurrent shows this copy without asking again.
        m_currentPack.metadataReady = true;
        metadataLoaded();
    });
    // The name is copied because m_currentPack may have changed when the failure arrives.
    connect(job.get(), &Task::failed, this, [this, started, name = m_currentPack.name](const QString& reason) {
        // A failure the player declined to retry has been shown already.
        if (!started->failureAnswered())
            showTechnicError(this, Net::doingFailed(tr("Could not load the details of %1").arg(name), reason));
    });
    // The member keeps the job alive after this function returns, and takes the place of an
    // earlier request.
    m_metaJob = job;
    job->start();
}

void TechnicPage::metadataLoaded()
{
    QString text = m_currentPack.name.toHtmlEscaped();
    if (!m_currentPack.platformUrl.isEmpty())
        text = QString("<a href=\"%1\">%2</a>").arg(m_currentPack.platformUrl.toHtmlEscaped(), text);
    if (!m_currentPack.author.isEmpty())
        text += "<br>" + tr(" by ") + m_currentPack.author.toHtmlEscaped();
    // The name, author and address are escaped above; the description is taken as HTML.
    text += "<br><br>" + m_currentPack.description;
    ui->packDescription->setHtml(StringUtils::htmlListPatch(text));

    // Adding the first entry to an empty box selects it and so runs onVersionSelectionChanged,
    // which sets m_selectedVersion before the call at the end.
    ui->versionSelectionBox->clear();
    if (!m_currentPack.isSolder) {
        ui->versionSelectionBox->addItem(m_currentPack.currentVersion);
    } else {
        // requestSolderPack appends "/modpack/" and the slug, so slashes at the end would be
        // doubled. The loop removes several of them as well.
        while (m_currentPack.url.endsWith('/'))
            m_currentPack.url.chop(1);
        if (m_currentPack.versionsReady) {
            // The builds are added from last to first: 1.0, 1.1, 1.2 shows as 1.2, 1.1, 1.0, and
            // 1.2 is selected to begin with.
            for (auto it = m_currentPack.versions.crbegin(); it != m_currentPack.versions.crend(); ++it)
                ui->versionSelectionBox->addItem(*it);
            // If the recommended build is not in the list, findText gives -1 and the last build
            // stays selected.
            const int recommended = ui->versionSelectionBox->findText(m_currentPack.recommended);
            if (recommended >= 0)
                ui->versionSelectionBox->setCurrentIndex(recommended);
        } else {
            // Until the server answers, the box offers the version the platform named;
            // onSolderLoaded then calls this method again with the builds.
            ui->versionSelectionBox->addItem(m_currentPack.currentVersion);
            requestSolderPack();
        }
    }
    // Needed besides the box's signals: an empty version text selects nothing, and the pack still
    // has to be suggested.
    selectVersion();
}

void TechnicPage::requestSolderPack()
{
    const QString slug = m_currentPack.slug;
    const QUrl url(QString("%1/modpack/%2").arg(m_currentPack.url, QUrl::toPercentEncoding(slug)), QUrl::TolerantMode);
    // The Solder server is whichever the platform names: only the web is asked.
    if (!Net::isWebAddress(url)) {
        // The box keeps the one version from the platform, which metadataLoaded added before this
        // request.
        showTechnicError(this, tr("The Solder address %1 is not an http(s) address.").arg(m_currentPack.url));
        return;
    }
    auto job = makeShared<NetJob>(QString("Technic::SolderMeta(%1)").arg(m_currentPack.name), *m_services.net);
    auto [download, response] = Net::ApiDownload::makeByteArray(url);
    job->addNetAction(download);
    Task* started = job.get();
    connect(job.get(), &Task::succeeded, this, [this, started, slug, response = response] {
        if (m_metaJob.get() == started)
            m_metaJob.reset();
        if (m_currentPack.slug == slug)
            onSolderLoaded(response);
    });
    connect(job.get(), &Task::failed, this, [this, started, name = m_currentPack.name](const QString& reason) {
        // A failure the player declined to retry has been shown already.
        if (!started->failureAnswered())
            showTechnicError(this, Net::doingFailed(tr("Could not load the versions of %1").arg(name), reason));
    });
    m_metaJob = job;
    job->start();
}

void TechnicPage::onSolderLoaded(QByteArray* responsePtr)
{
    const QByteArray answer = *responsePtr;
    m_currentPack.versions.clear();
    QJsonParseError parseError{};
    QJsonObject object = QJsonDocument::fromJson(answer, &parseError).object();
    if (parseError.error == QJsonParseError::NoError) {
        try {
            TechnicSolder::Pack pack;
            TechnicSolder::loadPack(pack, object);
            // Set only after loadPack has returned, because it may throw; a pack that cannot be
            // read leaves these fields to the fallback below.
            m_currentPack.versionsReady = true;
            m_currentPack.recommended = pack.recommended;
            m_currentPack.versions = pack.builds;
            ui->versionSelectionBox->clear();
            metadataLoaded();
            // Returns before the fallback, which would replace the loaded builds.
            return;
        } catch (const Json::JsonException& e) {
            qCCritical(modpackLogC) << "Couldn't parse Solder pack metadata:" << e.cause();
        }
    } else {
        logUnparsable("Solder", parseError, answer);
    }
    // The pack stays installable with the version the platform named.
    m_currentPack.versionsReady = true;
    // The version box needs no refill, as it already holds this entry. Marking the versions as
    // ready keeps metadataLoaded from asking the server again for this copy.
    m_currentPack.versions = {m_currentPack.currentVersion};
}

void TechnicPage::onVersionSelectionChanged(QString data)
{
    // Comes from clearing the box, which is refilled or left empty by the caller, so no suggestion
    // is made here.
    if (data.isEmpty()) {
        m_selectedVersion.clear();
        return;
    }
    m_selectedVersion = data;
    selectVersion();
}

void TechnicPage::selectVersion()
{
    // Answers can arrive while the page is closed; the dialog is then left alone, and openedImpl
    // makes the suggestion later.
    if (!isOpened)
        return;
    if (m_currentPack.unfilled) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    const QUrl url(m_currentPack.url, QUrl::TolerantMode);
    // A Solder pack is installed by slug and build from its server. A single archive has one
    // address, so there the version serves just as a label for the dialog.
    InstanceTask* task = nullptr;
    if (m_currentPack.isSolder)
        task = new Technic::SolderPackInstallTask(*m_services.net, *m_services.metadata, url, m_currentPack.slug,
                                                  m_selectedVersion, m_currentPack.minecraftVersion);
    else
        task = new Technic::SingleZipPackInstallTask(*m_services.net, *m_services.metadata, url,
                                                     m_currentPack.minecraftVersion);
    m_dialog->setSuggestedPack(m_currentPack.name, m_selectedVersion, task);
}
