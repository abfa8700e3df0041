/*
 * Lets the user search CurseForge modpacks and hands the chosen version to the new-instance dialog
 * as an import task. A search clears the selection and the version box; selecting a pack fills
 * that box from the pack or through a request, and draws the description. Choosing a version leads
 * to suggestCurrent, which finds it again in the pack by its download address. The slots and reply
 * callbacks share currentPack and chosenVersionIndex, so replies are compared with the current
 * pack before they touch the widgets. Jobs answer through the event loop, hence the guarded
 * pointers to the page in their callbacks.
 */
#include "FlamePage.h"

#include <QMessageBox>
#include <QPointer>

#include <algorithm>

#include "modpacks/ModpackLogging.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modplatform/flame/FlameModIndex.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/dialogs/NewInstanceDialog.h"
#include "ui/pages/modplatform/PackPageWidgets.h"
#include "ui/pages/modplatform/ProjectItemDelegate.h"
#include "ui/pages/modplatform/flame/FlamePackListModel.h"
#include "ui/resourcedownload/ModFilterWidget.h"
#include "ui/widgets/ProgressWidget.h"
#include "ui_FlamePage.h"
#include "util/StringUtils.h"

namespace {
// An address the pack's author gave, as a quoted attribute value.
QString flamePackLink(const QString& url, const QString& text)
{
    return QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

// The version box's place-holder carries an integer; versions carry their download address.
bool isFlamePlaceholder(const QVariant& data)
{
    return data.typeId() == QMetaType::Int;
}
}  // namespace

// The services are copied into the page, and services.net is dereferenced here, so it must not be
// null. The form has to be set up before anything else, and the filter panel comes last because
// its signal starts a search that uses the list model and the progress bar.
FlamePage::FlamePage(NewInstanceDialog* dialog, const PackServices& services, QWidget* parent)
    : QWidget(parent)
    , form(std::make_unique<Ui::FlamePage>())
    , newInstanceDialog(dialog)
    , m_services(services)
    , m_api(std::make_shared<FlameAPI>(*services.net))
{
    form->setupUi(this);
    form->searchEdit->installEventFilter(this);
    packModel = new Flame::ListModel(*m_services.net, this);
    form->packView->setModel(packModel);

    PackPageWidgets::limitVersionPopup(form->versionSelectionBox);

    PackPageWidgets::setUpSearchDelay(typingTimer, this, [this] { triggerSearch(); });

    progressWidget = new ProgressWidget(this, false);
    progressWidget->setAutoHide(true);
    progressWidget->setFixedHeight(24);
    progressWidget->progressFormat("");
    progressWidget->hide();
    form->verticalLayout->insertWidget(2, progressWidget);

    // The position in this box is what searchWithTerm receives as the sort order, so the entries
    // can't be reordered on their own: choosing "Sort by Name" sends 3. They are added before the
    // signal is connected, because filling an empty box can change its current index and would
    // start a search while filterPanel is still null.
    form->sortByBox->addItem(tr("Sort by Featured"));
    form->sortByBox->addItem(tr("Sort by Popularity"));
    form->sortByBox->addItem(tr("Sort by Last Updated"));
    form->sortByBox->addItem(tr("Sort by Name"));
    form->sortByBox->addItem(tr("Sort by Author"));
    form->sortByBox->addItem(tr("Sort by Total Downloads"));
    connect(form->sortByBox, &QComboBox::currentIndexChanged, this, &FlamePage::triggerSearch);
    // The view gets a new selection model when its model is set, so this connection must come
    // after setModel.
    connect(form->packView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FlamePage::onSelectionChanged);
    connect(form->versionSelectionBox, &QComboBox::currentIndexChanged, this, &FlamePage::onVersionSelectionChanged);

    form->packView->setItemDelegate(new ProjectItemDelegate(this));
    form->packDescription->setMetaEntry("FlamePacks");
    form->packDescription->setNetContext(m_services.net);
    PackPageWidgets::openOnlyWebLinks(form->packDescription);
    createFilterWidget();
}

FlamePage::~FlamePage() = default;

QIcon FlamePage::icon() const
{
    return QIcon::fromTheme("flame");
}

void FlamePage::openedImpl()
{
    suggestCurrent();
    triggerSearch();
}

void FlamePage::retranslate()
{
    form->retranslateUi(this);
}

void FlamePage::setSearchTerm(QString term)
{
    form->searchEdit->setText(term);
}

QString FlamePage::getSerachTerm() const
{
    return form->searchEdit->text();
}

bool FlamePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form->searchEdit && event->type() == QEvent::KeyPress &&
        PackPageWidgets::searchKeyPressed(event, typingTimer, [this] { triggerSearch(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Fills filterPanel, which triggerSearch and the version code dereference without a check. The
// panel must be in place before the connection below and before the categories are loaded into it.
void FlamePage::createFilterWidget()
{
    PackPageWidgets::placeFilterPanel(form->splitter, form->filterButton, filterPanel,
                                      ModFilterWidget::create(nullptr, false, m_services.metadata));
    connect(filterPanel.get(), &ModFilterWidget::filterChanged, this, &FlamePage::triggerSearch);

    auto [job, response] = FlameAPI::getCategories(*m_services.net, ModPlatform::ResourceType::Modpack);
    categoriesJob = job;
    PackPageWidgets::loadFilterCategories(job, response, filterPanel.get(),
                                          [](const QByteArray& reply) { return FlameAPI::loadModCategories(reply); });
}

void FlamePage::triggerSearch()
{
    // Dropping the current index runs onSelectionChanged with an invalid index if a pack was
    // selected, which resets currentPack and withdraws the suggestion. A version reply still under
    // way then finds no current pack and is ignored.
    form->packView->setCurrentIndex({});
    form->packView->clearSelection();
    form->packDescription->clear();
    form->versionSelectionBox->clear();
    // Read in its own statement so that changed() runs before getFilter(); the arguments of one
    // call have no fixed order of evaluation.
    const bool changed = filterPanel->changed();
    packModel->searchWithTerm(form->searchEdit->text(), form->sortByBox->currentIndex(), filterPanel->getFilter(),
                              changed);
    // The job to watch is the one the search has just set up, so this has to follow
    // searchWithTerm.
    progressWidget->watch(packModel->runningJob().get());
}

void FlamePage::onSelectionChanged(QModelIndex first, QModelIndex)
{
    // Emptying a filled box signals index -1, which resets chosenVersionIndex. Doing it before
    // currentPack changes keeps an index of the old pack from being used with the new one.
    form->versionSelectionBox->clear();
    if (!first.isValid()) {
        currentPack.reset();
        if (isOpened)
            newInstanceDialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    currentPack = first.data(Qt::UserRole).value<ModPlatform::IndexedPack::Ptr>();
    if (!currentPack)
        return;
    if (!currentPack->versionsLoaded || filterPanel->changed()) {
        requestVersions(first.row());
    } else {
        for (const ModPlatform::IndexedVersion& version : currentPack->versions)
            form->versionSelectionBox->addItem(version.displayName, version.downloadUrl);
        // Needed for a pack without versions: nothing is added, chosenVersionIndex stays -1, and
        // this call withdraws the previous pack's suggestion.
        suggestCurrent();
    }
    if (currentPack->versionsLoaded)
        addPlaceholderWhenEmpty();
    updateUi();
}

void FlamePage::addPlaceholderWhenEmpty()
{
    // The entry's data is the integer -1 rather than an address. isFlamePlaceholder tells it by
    // that type, so showing it counts as having no version chosen.
    if (form->versionSelectionBox->count() == 0)
        form->versionSelectionBox->addItem(tr("No version is available!"), -1);
}

void FlamePage::requestVersions(int row)
{
    qCDebug(modpackLogC) << "Loading flame modpack versions";
    // Copied so that the reply can be matched with the pack selected by then. If pack 10 is asked
    // for and the user moves on to pack 20, the reply for 10 fails the comparison and changes
    // nothing.
    const QVariant projectId = currentPack->projectId;
    // The job is deleted through the event loop and can answer after the page is gone.
    const QPointer<FlamePage> self(this);
    ResourceAPI::Callback<QList<ModPlatform::IndexedVersion>> callbacks;
    callbacks.onSucceed = [this, self, projectId, row](QList<ModPlatform::IndexedVersion>& versions) {
        if (!self || !currentPack || currentPack->projectId != projectId)
            return;
        currentPack->versions = versions;
        currentPack->versionsLoaded = true;
        for (const ModPlatform::IndexedVersion& version : versions) {
            // The filter only thins out the box; currentPack keeps the full list.
            if (filterPanel->getFilter()->checkModpackFilters(version))
                form->versionSelectionBox->addItem(version.getVersionDisplayString(), version.downloadUrl);
        }
        // Puts the pack, now with its versions, back into its row, so that selecting it again can
        // fill the box without a request. A failure is only logged, and the box stays usable.
        if (!packModel->setData(packModel->index(row), QVariant::fromValue(currentPack), Qt::UserRole))
            qCWarning(modpackLogC) << "Failed to cache versions for the current pack!";
        addPlaceholderWhenEmpty();
        suggestCurrent();
    };
    callbacks.onFail = [self](const QString& reason, int) {
        if (!self)
            return;
        std::unique_ptr<QMessageBox> box(
            CustomMessageBox::selectable(self, tr("Error"), reason, QMessageBox::Critical, QMessageBox::Ok));
        box->exec();
    };
    versionsJob = m_api->getProjectVersions(
        {currentPack, std::nullopt, std::nullopt, ModPlatform::ResourceType::Modpack, false}, std::move(callbacks));
    if (versionsJob) {
        // The job refers to the API object, which is shared with it here so that it can finish
        // after the page has let go of its own reference.
        ResourceAPI::keepAlive(versionsJob, m_api);
        versionsJob->start();
    }
}

void FlamePage::onVersionSelectionChanged(int index)
{
    if (index == -1 || isFlamePlaceholder(form->versionSelectionBox->itemData(index))) {
        chosenVersionIndex = -1;
        return;
    }
    chosenVersionIndex = index;
    suggestCurrent();
}

// Turns the current pack and version into the dialog's suggestion, or withdraws it when either is
// lacking. It does nothing while the page is not open, so a late reply can't replace what the
// dialog holds meanwhile.
void FlamePage::suggestCurrent()
{
    if (!isOpened)
        return;
    if (chosenVersionIndex == -1 || !currentPack) {
        newInstanceDialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    // Box entries and stored versions part ways once the filter drops some: the download address names the
    // version.
    const QString address = form->versionSelectionBox->itemData(chosenVersionIndex).toString();
    // With versions A, B and C and A filtered out, box index 0 is B while versions[0] is A;
    // searching by address still finds B.
    const auto version = std::find_if(currentPack->versions.cbegin(), currentPack->versions.cend(),
                                      [&address](const auto& candidate) { return candidate.downloadUrl == address; });
    if (version == currentPack->versions.cend())
        return;
    const QMap<QString, QString> extraInfo{{"pack_id", currentPack->projectId.toString()},
                                           {"pack_version_id", version->fileId.toString()}};
    // The task goes to the dialog as a raw pointer, and the page neither keeps nor deletes it.
    // Each call builds a new one.
    auto* task = new InstanceImportTask(m_services, QUrl(version->downloadUrl), true, extraInfo);
    newInstanceDialog->setSuggestedPack(currentPack->name, task);
    // The prefix keeps the key apart from a Modrinth logo of the same name: "abc" becomes
    // "curseforge_abc".
    const QString iconKey = "curseforge_" + currentPack->logoName;
    const QPointer<FlamePage> self(this);
    packModel->getLogo(currentPack->logoName, currentPack->logoUrl, [self, iconKey](const QString& path) {
        if (self)
            self->newInstanceDialog->setSuggestedIconFromFile(path, iconKey);
    });
}

QString FlamePage::descriptionHtml(const ModPlatform::IndexedPack& pack)
{
    QString text = pack.websiteUrl.isEmpty() ? pack.name.toHtmlEscaped() : flamePackLink(pack.websiteUrl, pack.name);
    if (!pack.authors.isEmpty()) {
        QStringList authors;
        for (const ModPlatform::ModpackAuthor& author : pack.authors)
            authors << (author.url.isEmpty() ? author.name.toHtmlEscaped() : flamePackLink(author.url, author.name));
        text += "<br>" + tr(" by ") + authors.join(", ");
    }
    const ModPlatform::ExtraPackData& extra = pack.extraData;
    // The heading is written only if at least one link exists; the helper below then skips the
    // empty ones.
    if (pack.extraDataLoaded &&
        (!extra.issuesUrl.isEmpty() || !extra.wikiUrl.isEmpty() || !extra.sourceUrl.isEmpty())) {
        text += "<br><br>" + tr("External links:") + "<br>";
        const auto line = [&text](const QString& label, const QString& url) {
            if (!url.isEmpty())
                text += "- " + label + " " + flamePackLink(url, url) + "<br>";
        };
        line(tr("Issues:"), extra.issuesUrl);
        line(tr("Wiki:"), extra.wikiUrl);
        line(tr("Source code:"), extra.sourceUrl);
    }
    text += "<hr>";
    // CurseForge delivers the description as HTML.
    if (pack.extraDataLoaded)
        text += extra.body;
    return text + pack.description.toHtmlEscaped();
}

// Draws what is known at once and asks for the long description if it is lacking. The reply calls
// this method again, so loadBody must mark the extra data as loaded, or the two would keep asking.
void FlamePage::updateUi()
{
    if (!currentPack)
        return;
    form->packDescription->setHtml(StringUtils::htmlListPatch(descriptionHtml(*currentPack)));
    form->packDescription->flush();
    if (!currentPack->extraDataLoaded)
        requestDescription();
}

void FlamePage::requestDescription()
{
    bool isNumber = false;
    const int projectId = currentPack->projectId.toInt(&isNumber);
    if (!isNumber)
        return;
    // Asked without waiting: a reply for a pack that is no longer selected, or after the page is gone, is
    // dropped.
    const QPointer<FlamePage> self(this);
    const ModPlatform::IndexedPack::Ptr pack = currentPack;
    ResourceAPI::Callback<QString> callbacks;
    // The shared pointer keeps the pack alive until the reply. The body is stored in it even if
    // another pack is selected by then; only the redraw depends on the selection.
    callbacks.onSucceed = [self, pack](QString& description) {
        FlameMod::loadBody(*pack, description);
        if (self && self->currentPack == pack)
            self->updateUi();
    };
    // Aborted before the pointer is replaced, as the page could not reach the old job afterwards.
    if (descriptionJob && descriptionJob->isRunning())
        descriptionJob->abort();
    descriptionJob = m_api->getModDescription(projectId, std::move(callbacks));
    if (descriptionJob) {
        ResourceAPI::keepAlive(descriptionJob, m_api);
        descriptionJob->start();
    }
}
