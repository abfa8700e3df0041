/*
 * Lets the user search Modrinth modpacks and hands the chosen version to the new-instance dialog
 * as an import task. Selecting a pack can start two independent requests, one for the project
 * details and one for the versions, which may answer in either order. Each reply is compared with
 * currentPack by project id, stored in the list model and followed by suggestCurrent. The version
 * box carries file ids, and the chosen id is kept as text, so the version is found whatever the
 * filter leaves out of the box. Drawing the description starts no request.
 */
#include "ModrinthPage.h"

#include <QMessageBox>
#include <QPointer>

#include "modpacks/ModpackLogging.h"
#include "modpacks/import/InstanceImportTask.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/dialogs/NewInstanceDialog.h"
#include "ui/pages/modplatform/PackPageWidgets.h"
#include "ui/pages/modplatform/ProjectItemDelegate.h"
#include "ui/pages/modplatform/modrinth/ModrinthPackListModel.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui/widgets/ProgressWidget.h"
#include "ui_ModrinthPage.h"
#include "util/Markdown.h"
#include "util/StringUtils.h"

namespace {
// An address the pack's author gave, as a quoted attribute value.
QString modrinthLink(const QString& url, const QString& text)
{
    return QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}
}  // namespace

ModrinthPage::ModrinthPage(NewInstanceDialog* dialog, const PackServices& services, QWidget* parent)
    : QWidget(parent)
    , form(std::make_unique<Ui::ModrinthPage>())
    , newInstanceDialog(dialog)
    , m_services(services)
    , m_api(std::make_shared<ModrinthAPI>(*services.net))
{
    form->setupUi(this);
    // Needs the splitter and the filter button that setupUi has just created. The panel exists
    // from here on, so the later connections to triggerSearch can rely on it.
    createFilterWidget();
    form->searchEdit->installEventFilter(this);
    packModel = new Modrinth::ModpackListModel(*m_services.net, this, this);
    form->packView->setModel(packModel);

    PackPageWidgets::limitVersionPopup(form->versionSelectionBox);

    PackPageWidgets::setUpSearchDelay(typingTimer, this, [this] { triggerSearch(); });

    progressWidget = new ProgressWidget(this, false);
    progressWidget->setAutoHide(true);
    progressWidget->setFixedHeight(24);
    progressWidget->progressFormat("");
    progressWidget->hide();
    form->verticalLayout->insertWidget(1, progressWidget);

    // searchWithTerm receives the position in this box, so the order of the entries is part of the
    // search: "Sort by Newest" sends 3. Filling the box before the signal is connected avoids a
    // search while the page is still being built.
    form->sortByBox->addItem(tr("Sort by Relevance"));
    form->sortByBox->addItem(tr("Sort by Total Downloads"));
    form->sortByBox->addItem(tr("Sort by Follows"));
    form->sortByBox->addItem(tr("Sort by Newest"));
    form->sortByBox->addItem(tr("Sort by Last Updated"));
    connect(form->sortByBox, &QComboBox::currentIndexChanged, this, &ModrinthPage::triggerSearch);
    // Setting the model gave the view a new selection model, so the connection can only be made
    // after that.
    connect(form->packView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ModrinthPage::onSelectionChanged);
    connect(form->versionSelectionBox, &QComboBox::currentIndexChanged, this, &ModrinthPage::onVersionSelectionChanged);

    form->packView->setItemDelegate(new ProjectItemDelegate(this));
    form->packDescription->setMetaEntry("ModrinthModpacks");
    form->packDescription->setNetContext(m_services.net);
    PackPageWidgets::openOnlyWebLinks(form->packDescription);
}

ModrinthPage::~ModrinthPage() = default;

QIcon ModrinthPage::icon() const
{
    return QIcon::fromTheme("modrinth");
}

void ModrinthPage::openedImpl()
{
    suggestCurrent();
    triggerSearch();
}

void ModrinthPage::retranslate()
{
    form->retranslateUi(this);
}

void ModrinthPage::setSearchTerm(QString term)
{
    form->searchEdit->setText(term);
}

QString ModrinthPage::getSerachTerm() const
{
    return form->searchEdit->text();
}

bool ModrinthPage::eventFilter(QObject* watched, QEvent* event)
{
    // A key press that the helper reports as handled ends here and does not reach the search
    // field. Other events take the normal path.
    if (watched == form->searchEdit && event->type() == QEvent::KeyPress &&
        PackPageWidgets::searchKeyPressed(event, typingTimer, [this] { triggerSearch(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ModrinthPage::createFilterWidget()
{
    PackPageWidgets::placeFilterPanel(form->splitter, form->filterButton, filterPanel,
                                      ModFilterWidget::create(nullptr, true, m_services.metadata));
    connect(filterPanel.get(), &ModFilterWidget::filterChanged, this, &ModrinthPage::triggerSearch);

    auto [job, response] = ModrinthAPI::getModCategories(*m_services.net);
    // Kept in a member so that the page holds a reference to the job beyond this method.
    categoriesJob = job;
    PackPageWidgets::loadFilterCategories(job, response, filterPanel.get(), [](const QByteArray& reply) {
        return ModrinthAPI::loadCategories(reply, "modpack");
    });
}

void ModrinthPage::triggerSearch()
{
    // If a pack was selected, this runs onSelectionChanged with an invalid index, which withdraws
    // the suggestion while the page is open.
    form->packView->setCurrentIndex({});
    form->packView->clearSelection();
    form->packDescription->clear();
    form->versionSelectionBox->clear();
    // Read before the call below, as its arguments are evaluated in no fixed order and getFilter()
    // could otherwise run first.
    const bool changed = filterPanel->changed();
    packModel->searchWithTerm(form->searchEdit->text(), form->sortByBox->currentIndex(), filterPanel->getFilter(),
                              changed);
    progressWidget->watch(packModel->runningJob().get());
}

void ModrinthPage::onSelectionChanged(QModelIndex first, QModelIndex)
{
    // Emptying a filled box signals index -1 and so clears chosenVersionId before the new pack is
    // taken.
    form->versionSelectionBox->clear();
    if (!first.isValid()) {
        if (isOpened)
            newInstanceDialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    currentPack = first.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    if (!currentPack)
        return;
    // Known details are drawn at once; otherwise the reply draws them. The versions are handled
    // separately below, because a pack can have one loaded without the other.
    if (currentPack->extraDataLoaded)
        updateUI();
    else
        requestDetails(first.row());

    if (!currentPack->versionsLoaded || filterPanel->changed()) {
        requestVersions(first.row());
        // The reply fills the box and makes the suggestion, so nothing more is done here.
        return;
    }
    for (const ModPlatform::IndexedVersion& version : currentPack->versions)
        form->versionSelectionBox->addItem(storedVersionLabel(version), version.fileId);
    // Covers a pack whose version list is empty: no entry becomes current, and the old suggestion
    // still has to be withdrawn.
    suggestCurrent();
}

void ModrinthPage::requestDetails(int row)
{
    qCDebug(modpackLogC) << "Loading modrinth modpack information";
    const QVariant projectId = currentPack->projectId;
    // The job is deleted through the event loop and can answer after the page is gone.
    const QPointer<ModrinthPage> self(this);
    ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks;
    callbacks.onSucceed = [this, self, projectId, row](ModPlatform::IndexedPack::Ptr& pack) {
        // The page is tested first, since the members may only be read while it exists. The id
        // test then drops the reply for a pack that the user has left.
        if (!self || !currentPack || currentPack->projectId != projectId)
            return;
        // Stored in the row so that a later selection finds the details. A failure costs only
        // that: it is logged, and the suggestion and the description are still updated.
        if (!packModel->setData(packModel->index(row), QVariant::fromValue(pack), Qt::UserRole))
            qCWarning(modpackLogC) << "Failed to cache extra info for the current pack!";
        suggestCurrent();
        updateUI();
    };
    callbacks.onFail = [self](const QString& reason, int) {
        if (self)
            self->showError(reason);
    };
    detailsJob = m_api->getProjectInfo({currentPack}, std::move(callbacks), true);
    if (detailsJob) {
        // Shares the API object with the job, which may still need it when the page is gone.
        ResourceAPI::keepAlive(detailsJob, m_api);
        detailsJob->start();
    }
}

// Needs a current pack. An earlier version request is not aborted when a new one replaces it; its
// late reply is dropped by the id comparison instead.
void ModrinthPage::requestVersions(int row)
{
    qCDebug(modpackLogC) << "Loading modrinth modpack versions";
    const QVariant projectId = currentPack->projectId;
    const QPointer<ModrinthPage> self(this);
    ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
    callbacks.onSucceed = [this, self, projectId, row](QList<ModPlatform::IndexedVersion>& versions) {
        if (!self || !currentPack || currentPack->projectId != projectId)
            return;
        // The complete list is stored, while the loop below offers only what passes the filter.
        // Another filter can therefore offer versions that are left out now.
        currentPack->versions = versions;
        currentPack->versionsLoaded = true;
        for (const ModPlatform::IndexedVersion& version : versions) {
            if (filterPanel->getFilter()->checkModpackFilters(version))
                form->versionSelectionBox->addItem(version.getVersionDisplayString(), version.fileId);
        }
        if (!packModel->setData(packModel->index(row), QVariant::fromValue(currentPack), Qt::UserRole))
            qCWarning(modpackLogC) << "Failed to cache versions for the current pack!";
        // If the filter rejects each version, the box stays empty and no id is chosen; this call
        // then withdraws the suggestion.
        suggestCurrent();
    };
    callbacks.onFail = [self](const QString& reason, int) {
        if (self)
            self->showError(reason);
    };
    versionsJob = m_api->getProjectVersions(
        {currentPack, std::nullopt, std::nullopt, ModPlatform::ResourceType::Modpack, false}, std::move(callbacks));
    if (versionsJob) {
        ResourceAPI::keepAlive(versionsJob, m_api);
        versionsJob->start();
    }
}

void ModrinthPage::showError(const QString& reason)
{
    // exec() returns once the message is closed, and the box is then deleted with its pointer.
    std::unique_ptr<QMessageBox> box(
        CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical, QMessageBox::Ok));
    box->exec();
}

QString ModrinthPage::storedVersionLabel(const ModPlatform::IndexedVersion& version)
{
    // Avoids showing the number twice: "Pack 1.2" with number "1.2" stays as it is, while "Spring
    // Update" becomes "Spring Update - 1.2". An empty number counts as contained, so no dangling
    // dash is added.
    if (version.displayName.contains(version.versionNumber))
        return version.displayName;
    return QString("%1 - %2").arg(version.displayName, version.versionNumber);
}

void ModrinthPage::onVersionSelectionChanged(int index)
{
    // An emptied box has index -1. An empty id is how suggestCurrent recognises that nothing is
    // chosen.
    if (index == -1) {
        chosenVersionId.clear();
        return;
    }
    chosenVersionId = form->versionSelectionBox->itemData(index).toString();
    suggestCurrent();
}

// Acts only while the page is open, so a reply that comes later leaves the dialog's suggestion
// alone. Without a version or a pack it withdraws the suggestion.
void ModrinthPage::suggestCurrent()
{
    if (!isOpened)
        return;
    if (chosenVersionId.isEmpty() || !currentPack) {
        newInstanceDialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    for (const ModPlatform::IndexedVersion& version : currentPack->versions) {
        // The stored id is a variant and the chosen one is text, so they are compared as text. The
        // first match is used and ends the search.
        if (version.fileId.toString() != chosenVersionId)
            continue;
        const QMap<QString, QString> extraInfo{{"pack_id", currentPack->projectId.toString()},
                                               {"pack_version_id", version.fileId.toString()}};
        // Handed to the dialog as a raw pointer; the page keeps no reference to it. The pack and
        // version ids travel along as extra information for the import.
        auto* task = new InstanceImportTask(m_services, QUrl(version.downloadUrl), true, extraInfo);
        newInstanceDialog->setSuggestedPack(currentPack->name, version.displayName, task);
        const QString iconKey = "modrinth_" + currentPack->logoName;
        packModel->getLogo(currentPack->logoName, currentPack->logoUrl, [this, iconKey](const QString& path) {
            newInstanceDialog->setSuggestedIconFromFile(path, iconKey);
        });
        return;
    }
}

QString ModrinthPage::descriptionHtml(const ModPlatform::IndexedPack& pack)
{
    QString text = pack.websiteUrl.isEmpty() ? pack.name.toHtmlEscaped() : modrinthLink(pack.websiteUrl, pack.name);
    if (!pack.authors.isEmpty()) {
        QStringList authors;
        for (const ModPlatform::ModpackAuthor& author : pack.authors)
            authors << (author.url.isEmpty() ? author.name.toHtmlEscaped() : modrinthLink(author.url, author.name));
        text += "<br>" + tr(" by ") + authors.join(", ");
    }
    if (pack.extraDataLoaded) {
        const ModPlatform::ExtraPackData& extra = pack.extraData;
        // This notice and the donation and external links come from the project details, so they
        // appear only once those are loaded. Before that the page shows the name, the authors and
        // the short description.
        if (extra.status == "archived")
            text +=
                "<br><br>" + tr("<b>This project has been archived. It will not receive any further updates unless the "
                                "author decides to unarchive the project.</b>");
        if (!extra.donations.isEmpty()) {
            QStringList links;
            for (const ModPlatform::DonationData& donation : extra.donations)
                links << modrinthLink(donation.url, donation.platform);
            text += "<br><br>" + tr("Donate information: ") + links.join(", ");
        }
        // Tested as a group so that the heading never stands without a link under it.
        if (!extra.issuesUrl.isEmpty() || !extra.sourceUrl.isEmpty() || !extra.wikiUrl.isEmpty() ||
            !extra.discordUrl.isEmpty()) {
            text += "<br><br>" + tr("External links:") + "<br>";
            const auto line = [&text](const QString& label, const QString& url) {
                if (!url.isEmpty())
                    text += "- " + label + " " + modrinthLink(url, url) + "<br>";
            };
            line(tr("Issues:"), extra.issuesUrl);
            line(tr("Wiki:"), extra.wikiUrl);
            line(tr("Source code:"), extra.sourceUrl);
            line(tr("Discord:"), extra.discordUrl);
        }
    }
    text += "<hr>";
    // The body is Markdown and is converted, while the short description after it is plain text
    // and is escaped.
    if (pack.extraDataLoaded)
        text += markdownToHTML(pack.extraData.body);
    return text + pack.description.toHtmlEscaped();
}

// Only redraws from currentPack. The requests are started by onSelectionChanged, so this can be
// called again without causing network traffic for the details.
void ModrinthPage::updateUI()
{
    if (!currentPack)
        return;
    form->packDescription->setHtml(StringUtils::htmlListPatch(descriptionHtml(*currentPack)));
    form->packDescription->flush();
}
