/*
 * Runs a platform's modpack page from search to suggestion. triggerSearch() passes text, sorting
 * and filter to packModel; requestVersions() asks for the current pack's versions, and
 * listVersions() fills the version box with the answer. suggestImport() hands the dialog an import
 * task and, once the logo is there, an icon. setUpSearch() must run before any of this, because
 * m_form, packModel and filterPanel are used unchecked. Answers can arrive late, so the callbacks
 * that need the page hold it through a QPointer.
 */
#include "PlatformPackPage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>

#include "modpacks/ModpackLogging.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/ResourceAPI.h"
#include "net/FailureText.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/PackListModel.h"
#include "ui/creationpages/PackPageWidgets.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProjectItemDelegate.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui/widgets/EmptyListNote.h"
#include "ui/widgets/ProgressWidget.h"
#include "ui/widgets/ProjectDescriptionPage.h"
#include "util/StringUtils.h"

PlatformPackPage::PlatformPackPage(Identity identity,
                                   NewInstanceSuggestions* dialog,
                                   const PackServices& services,
                                   QWidget* parent)
    : PackSearchPage(std::move(identity), dialog, services, parent)
{}

// Defaulted here, where ModFilterWidget is a complete type, as deleting filterPanel needs one.
PlatformPackPage::~PlatformPackPage() = default;

void PlatformPackPage::setUpSearch(const SearchForm& form,
                                   PackListModel* model,
                                   std::shared_ptr<const ResourceAPI> client,
                                   const QStringList& sortTexts,
                                   const QString& metaEntry,
                                   bool extendedFilter)
{
    // m_form comes first because createFilterWidget() reads the splitter and the button from it,
    // and the search field must be set before searchAsTyped() installs its event filter.
    m_form = form;
    packModel = model;
    m_client = std::move(client);
    setSearchEdit(form.searchEdit);
    createFilterWidget(extendedFilter);
    form.packView->setModel(packModel);

    PackPageWidgets::limitVersionPopup(form.versionSelectionBox);
    searchAsTyped([this] { triggerSearch(); });

    emptyNote = new EmptyListNote(form.packView);
    progressWidget = PackPageWidgets::addSearchProgress(form.layout, form.layout->indexOf(form.splitter), this);

    // Filled before the connection below: the first entry becomes current and would otherwise
    // start a search. A text's position is the index that the model's sortingFor() receives, so
    // both must keep the same order.
    form.sortByBox->addItems(sortTexts);
    connect(form.sortByBox, &QComboBox::currentIndexChanged, this, &PlatformPackPage::triggerSearch);
    // setModel() gives the view a new selection model, so this connection must come after it.
    connect(form.packView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& first, const QModelIndex& second) { onSelectionChanged(first, second); });
    connect(form.versionSelectionBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { onVersionSelectionChanged(index); });

    form.packView->setItemDelegate(new ProjectItemDelegate(this));
    form.packDescription->setMetaEntry(metaEntry);
    form.packDescription->setNetContext(m_services.net);
    PackPageWidgets::openOnlyWebLinks(form.packDescription);
}

void PlatformPackPage::openedImpl()
{
    // A platform the player never looks at is not asked for its categories.
    if (!categoriesJob)
        requestCategories();
    suggestCurrent();
    triggerSearch();
}

void PlatformPackPage::createFilterWidget(bool extended)
{
    PackPageWidgets::placeFilterPanel(m_form.splitter, m_form.filterButton, filterPanel,
                                      ModFilterWidget::create(nullptr, extended, m_services.metadata));
    connect(filterPanel.get(), &ModFilterWidget::filterChanged, this, &PlatformPackPage::triggerSearch);
}

void PlatformPackPage::triggerSearch()
{
    // If a row or version was chosen, these calls run onSelectionChanged() with an invalid index
    // and onVersionSelectionChanged() with -1 before the new search starts.
    m_form.packView->setCurrentIndex({});
    m_form.packView->clearSelection();
    m_form.packDescription->clear();
    m_form.versionSelectionBox->clear();
    // Read in its own statement so that changed() runs before getFilter(): C++ leaves the order of
    // a call's arguments open.
    const bool changed = filterPanel->changed();
    packModel->searchWithTerm(m_form.searchEdit->text(), m_form.sortByBox->currentIndex(), filterPanel->getFilter(),
                              changed);
    // Aborting a running search starts the next one before abort() returns, so runningJob() is
    // already the new search here. It is null when nothing had changed and no search runs.
    progressWidget->watch(packModel->runningJob().get());
    emptyNote->follow(packModel->runningJob(), m_form.searchEdit->text());
}

void PlatformPackPage::requestVersions(int row)
{
    qCDebug(modpackLogC).noquote() << "Loading" << displayName() << "modpack versions";
    const QVariant projectId = currentPack->projectId;
    // The job is deleted through the event loop and can answer after the page is gone.
    const QPointer<PlatformPackPage> self(this);
    ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
    callbacks.onSucceed = [self, projectId, row](QList<ModPlatform::IndexedVersion>& versions) {
        // The player may have picked another pack meanwhile: if the versions of A arrive while B
        // is current, the ids differ and the answer is dropped.
        if (self && self->currentPack && self->currentPack->projectId == projectId)
            self->listVersions(row, versions);
    };
    callbacks.onFail = [self, name = currentPack->name](const QString& reason, int) {
        if (self)
            self->showError(Net::doingFailed(tr("Could not load the versions of %1").arg(name), reason));
    };
    // The player has seen it already and declined to try again.
    callbacks.onAnsweredFail = [](const QString&, int) {};
    versionsJob = ResourceAPI::getProjectVersions(
        m_client, {currentPack, std::nullopt, std::nullopt, ModPlatform::ResourceType::Modpack, false},
        std::move(callbacks));
    if (versionsJob)
        versionsJob->start();
}

void PlatformPackPage::listVersions(int row, const QList<ModPlatform::IndexedVersion>& versions)
{
    // Stored before the box is filled: the first entry added to an empty box becomes current,
    // which runs onVersionSelectionChanged() inside the loop. The pack keeps all versions, while
    // the box gets only those that pass the filter.
    currentPack->versions = versions;
    currentPack->versionsLoaded = true;
    for (const ModPlatform::IndexedVersion& version : versions) {
        if (filterPanel->getFilter()->checkModpackFilters(version))
            m_form.versionSelectionBox->addItem(version.getVersionDisplayString(), versionKey(version));
    }
    if (!packModel->setData(packModel->index(row), QVariant::fromValue(currentPack), Qt::UserRole))
        qCWarning(modpackLogC) << "Failed to cache versions for the current pack!";
    versionsListed();
    suggestCurrent();
}

// currentPack must be set, as it is after maySuggest() returned true. The pack is suggested at
// once; the icon follows when its file is there, under a key such as "x_y" for prefix "x" and logo
// name "y".
void PlatformPackPage::suggestImport(const ModPlatform::IndexedVersion& version,
                                     const QString& versionName,
                                     const QString& iconPrefix)
{
    const QMap<QString, QString> extraInfo{{"pack_id", currentPack->projectId.toString()},
                                           {"pack_version_id", version.fileId.toString()}};
    auto* task = new InstanceImportTask(m_services, QUrl(version.downloadUrl), true, extraInfo);
    m_dialog->setSuggestedPack(currentPack->name, versionName, task);
    const QString iconKey = iconPrefix + "_" + currentPack->logoName;
    const QPointer<PlatformPackPage> self(this);
    packModel->getLogo(currentPack->logoName, currentPack->logoUrl, [self, iconKey](const QString& path) {
        if (self)
            self->m_dialog->setSuggestedIconFromFile(path, iconKey);
    });
}

void PlatformPackPage::showError(const QString& reason)
{
    std::unique_ptr<QMessageBox> box(
        CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical, QMessageBox::Ok));
    box->exec();
}

void PlatformPackPage::loadCategories(std::pair<Task::Ptr, QByteArray*> request,
                                      std::function<QList<ModPlatform::Category>(const QByteArray&)> read)
{
    categoriesJob = request.first;
    PackPageWidgets::loadFilterCategories(request.first, request.second, filterPanel.get(), std::move(read));
}

bool PlatformPackPage::maySuggest(bool versionChosen)
{
    // A page that is not open leaves the dialog alone, so a late answer cannot withdraw what
    // another page suggested. An open page without a version or pack withdraws the suggestion with
    // a null task.
    if (!isOpened)
        return false;
    if (!versionChosen || !currentPack) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return false;
    }
    return true;
}

void PlatformPackPage::showDescription(const QString& html)
{
    m_form.packDescription->setHtml(StringUtils::htmlListPatch(html));
    m_form.packDescription->flush();
}

QString PlatformPackPage::packLink(const QString& url, const QString& text)
{
    // The two-argument arg() fills both places in one pass, so the "%2" of a "%2F" inside a URL is
    // not taken for the place of the text. Escaping keeps a quote in the URL from ending the
    // attribute.
    return QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

// `by` goes in as given, so it brings its own spaces: name P, `by` as " by " and authors A and B
// give P, a line break and " by A, B".
QString PlatformPackPage::packTitleHtml(const ModPlatform::IndexedPack& pack, const QString& by)
{
    QString text = pack.websiteUrl.isEmpty() ? pack.name.toHtmlEscaped() : packLink(pack.websiteUrl, pack.name);
    if (!pack.authors.isEmpty()) {
        QStringList authors;
        for (const ModPlatform::ModpackAuthor& author : pack.authors)
            authors << (author.url.isEmpty() ? author.name.toHtmlEscaped() : packLink(author.url, author.name));
        text += "<br>" + by + authors.join(", ");
    }
    return text;
}

QString PlatformPackPage::packLinkLines(const QList<std::pair<QString, QString>>& labelledUrls)
{
    QString lines;
    for (const auto& [label, url] : labelledUrls) {
        // Entries without a URL are skipped, so the result is empty when none has one. Labels are
        // inserted as HTML.
        if (!url.isEmpty())
            lines += "- " + label + " " + packLink(url, url) + "<br>";
    }
    return lines;
}
