/*
 * Wires the ATLauncher form to a pack list model behind a filter model, and turns the chosen pack
 * and version into an install task. Picking a pack refills the version box, whose text change sets
 * m_selectedVersion in SortedPackPage and leads back to suggestCurrent. The list is requested when
 * the page is first opened, and the dialog gets suggestions only while isOpened is set.
 */
#include "AtlPage.h"

#include "modpacks/atlauncher/ATLPackFilterModel.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLPackListModel.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/PackPageWidgets.h"
#include "ui/creationpages/atlauncher/AtlUserInteractionSupportImpl.h"
#include "ui/dialogs/BlockedModsDialog.h"
#include "ui/framework/ProjectItemDelegate.h"
#include "ui_AtlPage.h"
#include "util/StringUtils.h"

AtlPage::AtlPage(NewInstanceSuggestions* dialog,
                 const PackServices& services,
                 const SettingsObject* settings,
                 QWidget* parent)
    : SortedPackPage({"atl", "ATLauncher", "atlauncher", "ATL-platform"}, dialog, services, parent)
    , ui(std::make_unique<Ui::AtlPage>())
    , m_settings(settings)
{
    setUpForm(*ui);
    // Without settings there is no prompt, and the install tasks get a null pointer for it.
    if (m_settings)
        m_blockedPrompt = std::make_unique<BlockedModsDialogPrompt>(this, m_settings);

    m_filterModel = new Atl::FilterModel(this);
    m_listModel = new Atl::ListModel(*m_services.net, m_settings, this);
    m_filterModel->setSourceModel(m_listModel);
    setUpSortedSearch(ui->searchEdit, ui->sortByBox, ui->packView, m_filterModel, Atl::FilterModel::Popularity);

    PackPageWidgets::limitVersionPopup(ui->versionSelectionBox);

    // A view gets a new selection model with its model, so this connection has to follow
    // setUpSortedSearch, which puts the filter into the view.
    connect(ui->packView->selectionModel(), &QItemSelectionModel::currentChanged, this, &AtlPage::onSelectionChanged);
    followVersionChoice(ui->versionSelectionBox);
    PackPageWidgets::openOnlyWebLinks(ui->packDescription);
    ui->packView->setItemDelegate(new ProjectItemDelegate(this));
}

AtlPage::~AtlPage() = default;

void AtlPage::openedImpl()
{
    if (!m_listRequested) {
        m_listModel->request();
        m_listRequested = true;
    }
    suggestCurrent();
}

void AtlPage::onSelectionChanged(QModelIndex current, QModelIndex)
{
    // Emptying the box also resets m_selectedVersion through its text signal, so the old pack's
    // version is not paired with the new pack.
    ui->versionSelectionBox->clear();
    if (!current.isValid()) {
        if (isOpened)
            m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    // Set before the box is filled: adding the first version selects it, and that already runs
    // suggestCurrent with m_selected.
    m_selected = m_filterModel->data(current, Qt::UserRole).value<ATLauncher::IndexedPack>();
    // HTML shows a line break as a space, so "a\nb" is turned into "a<br>b".
    m_selected.description.replace("\n", "<br>");
    ui->packDescription->setHtml(StringUtils::htmlListPatch(m_selected.description));
    for (const ATLauncher::IndexedVersion& version : m_selected.versions)
        ui->versionSelectionBox->addItem(version.version);
    // Needed for a pack without versions: no text change follows the clearing, so this call is
    // what withdraws the former suggestion.
    suggestCurrent();
}

void AtlPage::suggestCurrent()
{
    if (!isOpened)
        return;
    if (m_selectedVersion.isEmpty()) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    // Each suggestion builds a new task. The blocked-files prompt remains owned by the page and is
    // only lent to it.
    auto* task = new ATLauncher::PackInstallTask(
        m_services, new AtlUserInteractionSupportImpl(this, *m_services.net, m_settings), m_blockedPrompt.get(),
        m_selected.name, m_selectedVersion, ATLauncher::InstallMode{});
    m_dialog->setSuggestedPack(m_selected.name, m_selectedVersion, task);

    const QString iconKey = "atl_" + m_selected.safeName;
    // The callback holds its own copy of the key, as it may run after this function has returned.
    m_listModel->getLogo(m_selected.safeName, m_listModel->logoUrl(m_selected.safeName),
                         [this, iconKey](const QString& path) { m_dialog->setSuggestedIconFromFile(path, iconKey); });
}
