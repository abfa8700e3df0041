/*
 * Shows three lists of legacy FTB packs, one per tab, and turns the selected row and version into
 * an install task for the dialog. The first opening starts the fetch, whose signals later fill the
 * list models; the views see these through their filter models. The selection slots of the three
 * lists all end in onPackSelectionChanged, which stores the pack and its version for
 * suggestCurrent to read. The m_current pointers follow the tab, so onTabChanged has to run once
 * before a search or a description needs them; the constructor does this as its last step.
 */
#include "LegacyFTBPage.h"

#include <QInputDialog>
#include <QMessageBox>

#include "modpacks/legacyftb/LegacyFTBFilterModel.h"
#include "modpacks/legacyftb/LegacyFTBListModel.h"
#include "modpacks/legacyftb/LegacyFTBPackFetchTask.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"
#include "modpacks/legacyftb/LegacyFTBPrivatePackManager.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/PackPageWidgets.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/ProjectItemDelegate.h"
#include "ui_LegacyFTBPage.h"
#include "util/StringUtils.h"

namespace LegacyFTB {
namespace {
// The list attributes are plain text from the server; only the description is meant as HTML.
QString legacyFtbDescriptionHtml(const Modpack& pack)
{
    // The mods come as one string parted by semicolons: "A;B" becomes two list items. Escaping
    // follows the split, because an escaped character such as "&amp;" holds a semicolon itself and
    // would be cut in two.
    QStringList mods = pack.mods.split(';');
    for (QString& mod : mods)
        mod = mod.toHtmlEscaped();
    return "Pack by <b>" + pack.author.toHtmlEscaped() + "</b>" + "<br>Minecraft " + pack.mcVersion.toHtmlEscaped() +
           "<br><br>" + pack.description + "<ul><li>" + mods.join("</li><li>") + "</li></ul>";
}
}  // namespace

Page::Page(NewInstanceSuggestions* dialog, const PackServices& services, const QString& codeFile, QWidget* parent)
    : PackSearchPage({"legacy_ftb", "FTB Legacy", "ftb_logo", "FTB-legacy"}, dialog, services, parent)
    , ui(std::make_unique<Ui::Page>())
    , m_fetchTask(std::make_unique<PackFetchTask>(*services.net))
    , m_privatePacks(std::make_unique<PrivatePackManager>(codeFile))
{
    // The lines below reach into the form's widgets, so the form is set up first.
    setUpForm(*ui);
    setSearchEdit(ui->searchEdit);

    m_publicFilterModel = new FilterModel(this);
    m_publicListModel = new ListModel(*m_services.net, this);
    setUpList(ui->publicPackList, m_publicFilterModel, m_publicListModel);

    PackPageWidgets::offerSortings(ui->sortByBox, *m_publicFilterModel);

    m_thirdPartyFilterModel = new FilterModel(this);
    m_thirdPartyListModel = new ListModel(*m_services.net, this);
    setUpList(ui->thirdPartyPackList, m_thirdPartyFilterModel, m_thirdPartyListModel);
    m_privateFilterModel = new FilterModel(this);
    m_privateListModel = new ListModel(*m_services.net, this);
    setUpList(ui->privatePackList, m_privateFilterModel, m_privateListModel);
    // The public filter's sorting is the reference. Copying it makes the three lists start in the
    // same order, and onSortingSelectionChanged later keeps them alike.
    m_thirdPartyFilterModel->setSorting(m_publicFilterModel->getCurrentSorting());
    m_privateFilterModel->setSorting(m_publicFilterModel->getCurrentSorting());

    PackPageWidgets::limitVersionPopup(ui->versionSelectionBox);

    // The sort box was filled further up, before this connection, so filling it does not run the
    // slot.
    connect(ui->sortByBox, &QComboBox::currentTextChanged, this, &Page::onSortingSelectionChanged);
    connect(ui->versionSelectionBox, &QComboBox::currentTextChanged, this, &Page::onVersionSelectionItemChanged);
    connect(ui->searchEdit, &QLineEdit::textChanged, this, &Page::triggerSearch);
    // A view gets a new selection model when its model is set. These three connections therefore
    // have to come after setUpList, or they would listen to an object the view no longer uses.
    connect(ui->publicPackList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Page::onPublicPackSelectionChanged);
    connect(ui->thirdPartyPackList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Page::onThirdPartyPackSelectionChanged);
    connect(ui->privatePackList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Page::onPrivatePackSelectionChanged);
    connect(ui->addPackBtn, &QPushButton::clicked, this, &Page::onAddPackClicked);
    connect(ui->removePackBtn, &QPushButton::clicked, this, &Page::onRemovePackClicked);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &Page::onTabChanged);
    for (QTextBrowser* description :
         {ui->publicPackDescription, ui->thirdPartyPackDescription, ui->privatePackDescription})
        PackPageWidgets::openOnlyWebLinks(description);

    for (QTreeView* view : {ui->publicPackList, ui->thirdPartyPackList, ui->privatePackList}) {
        // Blocked because a selection slot would end in onPackSelectionChanged, which writes to
        // m_currentModpackInfo, and that is still null here.
        const QSignalBlocker blocker(view->selectionModel());
        view->selectionModel()->clear();
        view->setItemDelegate(new ProjectItemDelegate(this));
    }
    // Gives the three m_current pointers their first values, for whichever tab the form starts on.
    onTabChanged(ui->tabWidget->currentIndex());
}

// Defined here, where the task and manager types are complete: the header only declares them, and
// a unique_ptr needs the full type to delete its object.
Page::~Page() = default;

void Page::setUpList(QTreeView* view, FilterModel* filter, ListModel* list)
{
    // The view reads from the filter and the filter from the list. Indexes that come from the view
    // are thus filter indexes and need mapToSource before they fit the list model.
    filter->setSourceModel(list);
    PackPageWidgets::showSortedList(view, filter);
    view->setIconSize(QSize(42, 42));
}

void Page::openedImpl()
{
    // Connecting and fetching happen on the first opening alone; later openings just repeat the
    // suggestion. The signals are connected before fetch() so that no result can come too early to
    // be heard.
    if (!m_initialised) {
        connect(m_fetchTask.get(), &PackFetchTask::finished, this, &Page::ftbPackDataDownloadSuccessfully);
        connect(m_fetchTask.get(), &PackFetchTask::failed, this, &Page::ftbPackDataDownloadFailed);
        connect(m_fetchTask.get(), &PackFetchTask::aborted, this, &Page::ftbPackDataDownloadAborted);
        connect(m_fetchTask.get(), &PackFetchTask::privateFileDownloadFinished, this,
                &Page::ftbPrivatePackDataDownloadSuccessfully);
        connect(m_fetchTask.get(), &PackFetchTask::privateFileDownloadFailed, this,
                &Page::ftbPrivatePackDataDownloadFailed);
        m_fetchTask->fetch();
        // The private packs can be asked for only once their codes are known, so that fetch waits
        // in the callback of the load.
        m_privatePacks->load([this] { m_fetchTask->fetchPrivate(m_privatePacks->codes()); });
        m_initialised = true;
    }
    // On the first opening no version is chosen yet, so this clears the dialog's suggestion.
    suggestCurrent();
}

void Page::ftbPackDataDownloadSuccessfully(ModpackList publicPacks, ModpackList thirdPartyPacks)
{
    m_publicListModel->fill(publicPacks);
    m_thirdPartyListModel->fill(thirdPartyPacks);
}

void Page::ftbPackDataDownloadFailed(const QString& reason, bool answered)
{
    if (answered)
        return;
    CustomMessageBox::selectable(this, tr("Error"), reason, QMessageBox::Critical)->show();
}

void Page::ftbPackDataDownloadAborted()
{
    CustomMessageBox::selectable(this, tr("Task aborted"), tr("The task has been aborted by the user."),
                                 QMessageBox::Information)
        ->show();
}

void Page::ftbPrivatePackDataDownloadSuccessfully(Modpack pack)
{
    // Private packs arrive one per signal and are added singly, while the two other lists are
    // filled whole from one signal.
    m_privateListModel->addPack(pack);
}

void Page::ftbPrivatePackDataDownloadFailed(QString reason, QString packCode)
{
    // The question names the code instead of the reason. Answering No keeps the code in the
    // manager.
    Q_UNUSED(reason)
    const auto answer = QMessageBox::question(
        this, tr("FTB private packs"),
        tr("Failed to download pack information for code %1.\nShould it be removed now?").arg(packCode));
    if (answer == QMessageBox::Yes)
        m_privatePacks->remove(packCode);
}

void Page::onTabChanged(int tab)
{
    // Any index but 1 and 2 falls to the public tab, also the -1 a tab widget reports when it has
    // no tab, so the three pointers are set in each case.
    if (tab == 1) {
        m_currentModel = m_thirdPartyFilterModel;
        m_currentList = ui->thirdPartyPackList;
        m_currentModpackInfo = ui->thirdPartyPackDescription;
    } else if (tab == 2) {
        m_currentModel = m_privateFilterModel;
        m_currentList = ui->privatePackList;
        m_currentModpackInfo = ui->privatePackDescription;
    } else {
        m_currentModel = m_publicFilterModel;
        m_currentList = ui->publicPackList;
        m_currentModpackInfo = ui->publicPackDescription;
    }
    // Typed text goes to the current tab's filter alone. The tab now shown may still hold an older
    // term, so it is given the text of the search box again.
    triggerSearch();
    {
        // Blocked so that the reset happens once, through the explicit call below, and not also
        // through the selection slot.
        const QSignalBlocker blocker(m_currentList->selectionModel());
        m_currentList->selectionModel()->clear();
    }
    onPackSelectionChanged(std::nullopt);
}

void Page::onPublicPackSelectionChanged(QModelIndex first, QModelIndex)
{
    // The index belongs to the filter model, so the filter is asked for the data. An invalid index
    // means that no row is current and is passed on as no pack.
    onPackSelectionChanged(first.isValid()
                               ? std::optional(m_publicFilterModel->data(first, Qt::UserRole).value<Modpack>())
                               : std::nullopt);
}

void Page::onThirdPartyPackSelectionChanged(QModelIndex first, QModelIndex)
{
    onPackSelectionChanged(first.isValid()
                               ? std::optional(m_thirdPartyFilterModel->data(first, Qt::UserRole).value<Modpack>())
                               : std::nullopt);
}

void Page::onPrivatePackSelectionChanged(QModelIndex first, QModelIndex)
{
    onPackSelectionChanged(first.isValid()
                               ? std::optional(m_privateFilterModel->data(first, Qt::UserRole).value<Modpack>())
                               : std::nullopt);
}

void Page::onPackSelectionChanged(const std::optional<Modpack>& pack)
{
    {
        // Clearing the box would call onVersionSelectionItemChanged; with its signals blocked the
        // version is cleared by hand instead.
        const QSignalBlocker blocker(ui->versionSelectionBox);
        ui->versionSelectionBox->clear();
    }
    m_selectedVersion.clear();
    // m_selected keeps the former pack here. The empty m_selectedVersion is what stops
    // suggestCurrent from offering it again.
    if (!pack) {
        m_currentModpackInfo->setHtml(QString());
        if (isOpened)
            m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }

    m_currentModpackInfo->setHtml(StringUtils::htmlListPatch(legacyFtbDescriptionHtml(*pack)));
    m_selected = *pack;
    {
        // Filled quietly: the first entry becomes the selection, and one suggestion follows below.
        const QSignalBlocker blocker(ui->versionSelectionBox);
        ui->versionSelectionBox->addItems(pack->oldVersions);
        // With old versions 1.2 and 1.1 and the version 1.3, the box lists 1.2, 1.1, 1.3 and 1.2
        // is selected. Were the version 1.1, nothing would be added, which avoids a duplicate
        // entry.
        if (!pack->oldVersions.contains(pack->version))
            ui->versionSelectionBox->addItem(pack->version);
    }
    // Read by hand, since the blocked box could not report its first entry.
    m_selectedVersion = ui->versionSelectionBox->currentText();
    suggestCurrent();
}

void Page::onVersionSelectionItemChanged(QString data)
{
    // An emptied box reports an empty text. The version is forgotten, and the suggestion is left
    // to whoever emptied the box.
    if (data.isEmpty()) {
        m_selectedVersion.clear();
        return;
    }
    m_selectedVersion = data;
    suggestCurrent();
}

void Page::onSortingSelectionChanged(QString data)
{
    // The box shows the names of the public filter's sortings, so the name is looked up there; an
    // unknown name sorts by Name.
    const FilterModel::Sorting sorting = m_publicFilterModel->getAvailableSortings().value(data, FilterModel::Name);
    for (FilterModel* model : {m_publicFilterModel, m_thirdPartyFilterModel, m_privateFilterModel})
        model->setSorting(sorting);
}

void Page::triggerSearch()
{
    // The filters of the other tabs catch up in onTabChanged.
    m_currentModel->setSearchTerm(ui->searchEdit->text());
}

void Page::onAddPackClicked()
{
    bool ok = false;
    const QString code =
        QInputDialog::getText(this, tr("Add FTB pack"), tr("Enter pack code:"), QLineEdit::Normal, QString(), &ok);
    if (!ok || code.isEmpty())
        return;
    // The code becomes part of an address and a line of the code file: one plain name only.
    if (!m_privatePacks->add(code)) {
        QMessageBox refusal(QMessageBox::Warning, tr("Add FTB pack"),
                            tr("The pack code %1 is not valid: a code is a single name, without slashes.").arg(code),
                            QMessageBox::Ok, this);
        // The code is shown as typed, never as markup.
        refusal.setTextFormat(Qt::PlainText);
        refusal.exec();
        return;
    }
    // A load still reading the file asks for every code once it ends, this one too.
    if (!m_privatePacks->isLoading())
        m_fetchTask->fetchPrivate({code});
}

void Page::onRemovePackClicked()
{
    const QModelIndex current = ui->privatePackList->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    // The selected row counts the filtered and sorted rows. If the search hides the first list
    // row, row 0 of the view can be row 1 of the list, hence the mapping.
    const int row = m_privateFilterModel->mapToSource(current).row();
    // A copy, because the event loop runs while the question is open and the row may then hold
    // another pack.
    const Modpack pack = m_privateListModel->at(row);
    const auto answer =
        QMessageBox::question(this, tr("Remove pack"), tr("Are you sure you want to remove pack %1?").arg(pack.name));
    if (answer != QMessageBox::Yes)
        return;
    m_privatePacks->remove(pack.packCode);
    // The list may have changed while the question was open: the pack asked about goes, by its code.
    for (int now = 0; now < m_privateListModel->rowCount(); ++now) {
        if (m_privateListModel->at(now).packCode == pack.packCode) {
            m_privateListModel->remove(now);
            break;
        }
    }
    onPackSelectionChanged(std::nullopt);
}

ListModel* Page::listModelFor(PackType type) const
{
    switch (type) {
        case PackType::Public:
            return m_publicListModel;
        case PackType::ThirdParty:
            return m_thirdPartyListModel;
        case PackType::Private:
            return m_privateListModel;
    }
    // Reached just for a value outside the enumerators; suggestCurrent checks for null and then
    // asks for no logo.
    return nullptr;
}

void Page::suggestCurrent()
{
    if (!isOpened)
        return;
    // A broken pack, or one without a chosen version, empties the suggestion, so that an earlier
    // pack does not stay on offer.
    if (m_selected.broken || m_selectedVersion.isEmpty()) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    m_dialog->setSuggestedPack(m_selected.name, m_selectedVersion,
                               new PackInstallTask(m_services, m_selected, m_selectedVersion));

    // The prefix test ignores case but the key keeps it: "FTBLogo" stays as it is, while
    // "Horizons" becomes "ftb_Horizons".
    const QString iconKey = m_selected.logo.toLower().startsWith("ftb") ? m_selected.logo : "ftb_" + m_selected.logo;
    // The model is picked by the pack's own type, not by the open tab.
    if (ListModel* model = listModelFor(m_selected.type)) {
        const QString logo = m_selected.logo;
        model->getLogo(logo, [this, logo, iconKey](const QString& path) {
            // A logo that arrives late must not dress a pack chosen since.
            if (isOpened && m_selected.logo == logo)
                m_dialog->setSuggestedIconFromFile(path, iconKey);
        });
    }
}

}  // namespace LegacyFTB
