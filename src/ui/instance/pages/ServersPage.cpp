/*
 * Edits an instance's server list: a table over ServersModel, with fields below for the chosen
 * server. m_currentRow ties the two together: the selection sets it, model changes shift it, and
 * edits and actions use it as the row to work on. updateState copies the chosen server into the
 * fields and sets what is enabled, so it has to follow a change of the row's server or of the
 * lock. While the instance runs, the list is locked and the fields only show their values. Opening
 * the page makes the model observed and asks the servers for their status; closing ends the
 * observing and stores the tool bar's state.
 */
#include "ServersPage.h"

#include <QHeaderView>
#include <QMenu>

#include "instances/BaseInstance.h"
#include "launch/MinecraftTarget.h"
#include "servers/ServersModel.h"
#include "settings/SettingsObject.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/widgets/WideBar.h"
#include "ui_ServersPage.h"

ServersPage::ServersPage(BaseInstance* instance, GameSettingsServices services, QWidget* parent)
    : QMainWindow(parent)
    , m_instance(instance)
    , m_services(std::move(services))
    , ui(std::make_unique<Ui::ServersPage>())
{
    ServersModel::Options options;
    options.dns = m_services.serverDns;
    if (m_services.globalSettings) {
        // A setting of 0, or one that is not a number and so reads as 0, leaves the model's own
        // default in place.
        const int concurrent = m_services.globalSettings->get("NumberOfConcurrentTasks").toInt();
        if (concurrent > 0)
            options.maxConcurrentPings = concurrent;
    }
    m_model = new ServersModel(m_instance->gameRoot(), options, this);
    ui->setupUi(this);
    // The model has to be set before the lines below: the header has no sections without it, and
    // the selection model connected further down comes with it.
    ui->serversView->setModel(m_model);
    ui->serversView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < m_model->columnCount(); ++column)
        ui->serversView->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    connect(ui->actionAdd, &QAction::triggered, this, &ServersPage::addTriggered);
    connect(ui->actionRemove, &QAction::triggered, this, &ServersPage::removeTriggered);
    connect(ui->actionMove_Up, &QAction::triggered, this, &ServersPage::moveUpTriggered);
    connect(ui->actionMove_Down, &QAction::triggered, this, &ServersPage::moveDownTriggered);
    connect(ui->actionJoin, &QAction::triggered, this, &ServersPage::joinTriggered);
    connect(ui->actionRefresh, &QAction::triggered, this, &ServersPage::refreshTriggered);

    connect(ui->serversView, &QTreeView::customContextMenuRequested, this, &ServersPage::ShowContextMenu);
    connect(ui->serversView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ServersPage::currentChanged);
    connect(m_instance, &BaseInstance::runningStatusChanged, this, &ServersPage::runningStateChanged);
    // textEdited fires for typing but not for setText, so filling the fields in updateState does
    // not write back to the model.
    connect(ui->nameLine, &QLineEdit::textEdited, this, &ServersPage::nameEdited);
    connect(ui->addressLine, &QLineEdit::textEdited, this, &ServersPage::addressEdited);
    connect(ui->resourceComboBox, &QComboBox::currentIndexChanged, this, &ServersPage::resourceIndexChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ServersPage::rowsRemoved);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ServersPage::rowsInserted);
    // A reload from disk starts without a selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the old row number may stand for another server, so it is dropped and the
        // fields are cleared.
        m_currentRow = -1;
        updateState();
    });

    // The signal tells of changes only; an instance already running when the page is made has to
    // be looked up.
    m_locked = m_instance->isRunning();
    if (m_locked)
        m_model->setLocked(true);
    updateState();
}

// The model is a child of the page and is deleted after this body, so edits not yet written can
// still be saved here.
ServersPage::~ServersPage()
{
    m_model->saveIfDirty();
}

void ServersPage::retranslateUi()
{
    ui->retranslateUi(this);
}

// A row of -1 stands for no server: the fields are emptied and disabled. With a lock but a server
// chosen, they are filled yet disabled.
void ServersPage::updateState()
{
    const Server* server = m_model->serverAt(m_currentRow);
    const bool editable = server && !m_locked;
    for (QWidget* widget : {static_cast<QWidget*>(ui->nameLine), static_cast<QWidget*>(ui->addressLine),
                            static_cast<QWidget*>(ui->resourceComboBox)})
        widget->setEnabled(editable);
    for (QAction* action : {ui->actionMove_Down, ui->actionMove_Up, ui->actionRemove, ui->actionJoin})
        action->setEnabled(editable);

    // currentIndexChanged also fires when code sets the index. Unblocked, showing a server would
    // write its texture choice back to the model.
    const QSignalBlocker blockCombo(ui->resourceComboBox);
    if (server) {
        ui->addressLine->setText(server->address);
        ui->nameLine->setText(server->name);
        // The entry's position is the enum's value, and resourceIndexChanged casts it back, so the
        // box's order must match AcceptsTextures.
        ui->resourceComboBox->setCurrentIndex(int(server->acceptsTextures));
    } else {
        ui->addressLine->clear();
        ui->nameLine->clear();
        ui->resourceComboBox->setCurrentIndex(0);
    }
    ui->actionAdd->setEnabled(!m_locked);
}

void ServersPage::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    m_currentRow = current.isValid() ? current.row() : -1;
    updateState();
}

// Removing rows 1 to 2 with row 5 chosen gives 5 - (2 - 1 + 1) = 3. If the chosen row itself goes,
// the selection model has named another current row before the removal, still in the old
// numbering, and this brings that number up to date.
void ServersPage::rowsRemoved(const QModelIndex&, int first, int last)
{
    if (m_currentRow > last)
        m_currentRow -= last - first + 1;
}

// With row 2 chosen, two rows inserted at 0 and 1 make it row 4. Rows inserted below the chosen
// one leave the number alone.
void ServersPage::rowsInserted(const QModelIndex&, int first, int last)
{
    // Servers the game added before the chosen one move it down.
    if (m_currentRow >= first)
        m_currentRow += last - first + 1;
}

// Does not call updateState: setting the text again during typing would move the cursor to the
// end.
void ServersPage::nameEdited(const QString& name)
{
    m_model->setName(m_currentRow, name);
}

void ServersPage::addressEdited(const QString& address)
{
    m_model->setAddress(m_currentRow, address);
}

// The index is -1 when the box has no current entry; that and values above 2 must not be cast to
// the enum.
void ServersPage::resourceIndexChanged(int index)
{
    if (index >= 0 && index <= 2)
        m_model->setAcceptsTextures(m_currentRow, Server::AcceptsTextures(index));
}

// The new row goes below the chosen one; with none chosen, -1 + 1 asks for row 0. A negative
// answer means that no row was added.
void ServersPage::addTriggered()
{
    const int row = m_model->addEmptyRow(m_currentRow + 1);
    if (row < 0)
        return;
    ui->serversView->selectionModel()->clearSelection();
    ui->serversView->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_currentRow = row;
    updateState();
}

void ServersPage::removeTriggered()
{
    const Server* server = m_model->serverAt(m_currentRow);
    if (!server)
        return;
    QMessageBox* box = CustomMessageBox::selectable(
        this, tr("Confirm Removal"),
        tr("You are about to remove \"%1\".\nThis is permanent and the server will be gone from your list forever (A "
           "LONG TIME).\n\nAre you sure?")
            .arg(server->name),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Copied before the question opens, since the pointer leads into the model's list, which may
    // be replaced meanwhile.
    const QString name = server->name;
    const QString address = server->address;
    const int answer = box->exec();
    box->deleteLater();
    // The instance itself may also have been removed during the question; its list is then left
    // alone.
    if (answer != QMessageBox::Yes || m_instance->currentStatus() == BaseInstance::Gone)
        return;
    // The game may have rewritten the list while the question was open: remove the server that was asked about.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const Server* now = m_model->serverAt(row);
        if (now && now->name == name && now->address == address) {
            // Returns after the first match, so of two entries with equal name and address one
            // stays, and the loop does not go on over shifted rows.
            m_model->removeRow(row);
            return;
        }
    }
}

// The page does not listen for moved rows, so the number is corrected by hand, and only when the
// model did move the row. moveDownTriggered does the same the other way.
void ServersPage::moveUpTriggered()
{
    if (m_model->moveUp(m_currentRow))
        --m_currentRow;
}

void ServersPage::moveDownTriggered()
{
    if (m_model->moveDown(m_currentRow))
        ++m_currentRow;
}

void ServersPage::joinTriggered()
{
    const Server* server = m_model->serverAt(m_currentRow);
    if (!server || !m_services.launchWithTarget)
        return;
    m_services.launchWithTarget(m_instance, MinecraftTarget::parse(server->address, false));
}

void ServersPage::refreshTriggered()
{
    m_model->queryServersStatus();
}

// A repeated report of the same state is ignored. m_locked is set before updateState, which reads
// it.
void ServersPage::runningStateChanged(bool running)
{
    if (running == m_locked)
        return;
    m_locked = running;
    m_model->setLocked(running);
    updateState();
}

// While the file is still being read, the status query waits for the end of the reading. The
// connection is single-shot, as a lasting one would add another query at each opening.
void ServersPage::openedImpl()
{
    m_model->setObserved(true);
    if (m_services.globalSettings) {
        m_wideBarSetting =
            m_services.globalSettings->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), QString());
        ui->toolBar->setVisibilityState(QByteArray::fromBase64(m_wideBarSetting->get().toString().toUtf8()));
    }
    // The servers to ask are those of the file, read on the pool.
    if (m_model->isReading())
        connect(m_model, &ServersModel::readFinished, this, &ServersPage::refreshTriggered, Qt::SingleShotConnection);
    else
        m_model->queryServersStatus();
}

// The setting stays null without global settings, and there is then nowhere to store the state.
void ServersPage::closedImpl()
{
    m_model->setObserved(false);
    if (m_wideBarSetting)
        m_wideBarSetting->set(QString::fromUtf8(ui->toolBar->getVisibilityState().toBase64()));
}

void ServersPage::ShowContextMenu(const QPoint& pos)
{
    QMenu* menu = ui->toolBar->createContextMenu(this, tr("Context menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position comes in the viewport's coordinates; mapping from the view itself would be off
    // by the header's height.
    menu->popup(ui->serversView->viewport()->mapToGlobal(pos));
}

QMenu* ServersPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu)
        menu->removeAction(ui->toolBar->toggleViewAction());
    return menu;
}
