/*
 * Offers the packs of the FTB list and suggests an install task for the chosen pack and version.
 * The list is requested when the page opens and stopped when it closes, and a stopped request is
 * made again at the next opening. Selecting a pack copies it into the page, shows its description
 * and fills the version box; suggestCurrent() then builds the task from that copy and the selected
 * version. Rows reach the view through the filter model, while logos come from the list model
 * beneath it.
 */
#include "FtbPage.h"

#include <QKeyEvent>

#include "modpacks/ftb/FTBPackFilterModel.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/ftb/FTBPackListModel.h"
#include "ui/creationpages/NewInstanceSuggestions.h"
#include "ui/creationpages/PackPageWidgets.h"
#include "ui/dialogs/BlockedModsDialog.h"
#include "ui_FtbPage.h"
#include "util/Markdown.h"

FtbPage::FtbPage(NewInstanceSuggestions* dialog,
                 const PackServices& services,
                 const SettingsObject* settings,
                 QWidget* parent)
    : SortedPackPage({"ftb", "FTB", "ftb_logo", "FTB-platform"}, dialog, services, parent)
    , ui(std::make_unique<Ui::FtbPage>())
    , m_settings(settings)
{
    setUpForm(*ui);
    // Without settings the page has no prompt of its own, and suggestCurrent() falls back to the
    // one in the services.
    if (m_settings)
        m_blockedPrompt = std::make_unique<BlockedModsDialogPrompt>(this, m_settings);

    m_filterModel = new Ftb::FilterModel(this);
    m_listModel = new Ftb::ListModel(*m_services.net, m_settings, this);
    m_filterModel->setSourceModel(m_listModel);
    setUpSortedSearch(ui->searchEdit, ui->sortByBox, ui->packView, m_filterModel, Ftb::FilterModel::Plays);

    ui->searchEdit->installEventFilter(this);

    PackPageWidgets::limitVersionPopup(ui->versionSelectionBox);

    connect(ui->packView->selectionModel(), &QItemSelectionModel::currentChanged, this, &FtbPage::onSelectionChanged);
    followVersionChoice(ui->versionSelectionBox);

    ui->packDescription->setMetaEntry("FTBPacks");
    ui->packDescription->setNetContext(m_services.net);
    PackPageWidgets::openOnlyWebLinks(ui->packDescription);
}

FtbPage::~FtbPage() = default;

bool FtbPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->searchEdit && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Return) {
            // Filters at once; the dialog's default button must not see it.
            triggerSearch();
            keyEvent->accept();
            // Returning true ends the event here; other keys go on to the search field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FtbPage::openedImpl()
{
    // closedImpl() may have cut the first request short, so having asked once isn't enough: an
    // aborted list is requested again.
    if (!m_listRequested || m_listModel->wasAborted()) {
        m_listModel->request();
        m_listRequested = true;
    }
    suggestCurrent();
}

void FtbPage::closedImpl()
{
    if (m_listModel->isRequestRunning())
        m_listModel->abortRequest();
}

void FtbPage::onSelectionChanged(QModelIndex current, QModelIndex)
{
    ui->versionSelectionBox->clear();
    if (!current.isValid()) {
        if (isOpened)
            m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    // The index belongs to the filter model, whose rows differ from the list model's once packs
    // are sorted or filtered out, so the pack must be read through the filter.
    m_selected = m_filterModel->data(current, Qt::UserRole).value<FTB::Modpack>();
    ui->packDescription->setHtml(markdownToHTML(m_selected.description));
    ui->packDescription->flush();
    // Newest last in the API's list, offered first.
    for (auto version = m_selected.versions.crbegin(); version != m_selected.versions.crend(); ++version)
        ui->versionSelectionBox->addItem(version->name);
    suggestCurrent();
}

void FtbPage::suggestCurrent()
{
    if (!isOpened)
        return;
    // With no version chosen there is nothing to install, and the earlier suggestion is withdrawn.
    if (m_selectedVersion.isEmpty()) {
        m_dialog->setSuggestedPack(QString(), nullptr);
        return;
    }
    BlockedModsPrompt* blocked = m_blockedPrompt ? m_blockedPrompt.get() : m_services.blockedMods;
    // Each call makes a new task, so a suggestion carries the pack and version chosen at that
    // moment.
    auto* task = new FTB::PackInstallTask(m_services, blocked, m_settings, m_selected, m_selectedVersion);
    m_dialog->setSuggestedPack(m_selected.name, m_selectedVersion, task);

    const QString iconKey = "ftb_" + m_selected.logoName;
    for (const FTB::Art& art : m_selected.art) {
        if (art.type != "square")
            continue;
        // The logo arrives through a callback as a file path, which is why the pack is suggested
        // first and its icon follows. Art of other types is skipped.
        m_listModel->getLogo(m_selected.logoName, art.url, [this, iconKey](const QString& path) {
            m_dialog->setSuggestedIconFromFile(path, iconKey);
        });
    }
}
