/*
 * Lists the instances found by the FTB App scan and suggests importing the selected one. The scan
 * runs when the page first opens, and choosing another folder hands the list model a new path. A
 * selection is read through the filter model and copied into the page, so suggestCurrent() can
 * offer it again when the page is reopened. Nothing is suggested while the page is closed.
 */
#include "ImportFTBPage.h"

#include "filesystem/PathUtils.h"
#include "modpacks/ftbapp/FTBAppFilterModel.h"
#include "modpacks/ftbapp/FTBAppImportTask.h"
#include "modpacks/ftbapp/FTBAppListModel.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/framework/ProjectItemDelegate.h"
#include "ui/util/FileDialogs.h"
#include "ui_ImportFTBPage.h"

namespace FTBImportAPP {

ImportFTBPage::ImportFTBPage(NewInstanceSuggestions* dialog,
                             const PackServices& services,
                             SettingsObject* settings,
                             QWidget* parent)
    : SortedPackPage({"import_ftb", QT_TR_NOOP("FTB App Import"), "ftb_logo", "FTB-import"}, dialog, services, parent)
    , ui(std::make_unique<Ui::ImportFTBPage>())
{
    setUpForm(*ui);
    m_filterModel = new FilterModel(this);
    m_listModel = new ListModel(settings, this);
    m_filterModel->setSourceModel(m_listModel);
    setUpSortedSearch(ui->searchEdit, ui->sortByBox, ui->modpackList, m_filterModel, FilterModel::Name);
    ui->modpackList->setIconSize(QSize(42, 42));
    ui->modpackList->setItemDelegate(new ProjectItemDelegate(this));

    connect(ui->modpackList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ImportFTBPage::onPublicPackSelectionChanged);
    connect(ui->browseButton, &QPushButton::clicked, this, &ImportFTBPage::chooseFolder);
    // Drops the selection and current row without emitting signals, so the handler connected above
    // isn't called during construction.
    ui->modpackList->selectionModel()->reset();
}

ImportFTBPage::~ImportFTBPage() = default;

void ImportFTBPage::openedImpl()
{
    // The scan reads every instance's files: once, and again only when the player picks a folder.
    if (!m_initialized) {
        m_listModel->update();
        m_initialized = true;
    }
    // Runs at every opening, not just the first, because the selected pack outlasts the closing of
    // the page.
    suggestCurrent();
}

void ImportFTBPage::onPublicPackSelectionChanged(QModelIndex current, QModelIndex)
{
    if (!current.isValid()) {
        onPackSelectionChanged(nullptr);
        return;
    }
    // The row numbers are the filter model's, so the list model can't be asked with this index.
    // The copy lives until the call below returns.
    const Modpack pack = m_filterModel->data(current, Qt::UserRole).value<Modpack>();
    onPackSelectionChanged(&pack);
}

void ImportFTBPage::onPackSelectionChanged(const Modpack* pack)
{
    if (pack) {
        // The pointer is valid only during this call, so the pack is copied.
        m_selected = *pack;
        suggestCurrent();
        return;
    }
    if (isOpened)
        m_dialog->setSuggestedPack(QString(), nullptr);
}

void ImportFTBPage::suggestCurrent()
{
    if (!isOpened)
        return;
    // An empty path means that no pack has been picked yet, as at the first opening.
    if (m_selected.path.isEmpty()) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    // The task gets its pack here, so a later selection needs a new task and a new suggestion.
    m_dialog->setSuggestedPack(m_selected.name, new PackInstallTask(m_services, m_selected));

    // Icon keys are file names: a separator in the pack's name must not cost it its icon. The picture was
    // decoded with the scan; its file is written only once the player creates the instance.
    if (!m_selected.icon.isNull()) {
        // The pack "A/B" with id 7 gets "ftb_A-B_7.png"; the id keeps packs of the same name
        // apart.
        const QString iconName =
            QString("ftb_%1_%2.png").arg(FS::RemoveInvalidFilenameChars(m_selected.name, '-')).arg(m_selected.id);
        m_dialog->setSuggestedIconImage(m_selected.icon, iconName);
    }
}

void ImportFTBPage::chooseFolder()
{
    // The chooser starts at the list model's current folder. Cancelling gives an empty text and
    // leaves the list as it was.
    const QString folder =
        FileDialogs::folder({this, tr("Select FTBApp instances directory"), m_listModel->getUserPath()});
    if (!folder.isEmpty())
        m_listModel->setPath(folder);
}

}  // namespace FTBImportAPP
