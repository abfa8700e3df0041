/*
 * Shows an instance's server list in a table and edits the current entry through a form below it.
 * ServersModel holds the data, while the page keeps m_currentRow and m_locked: selection signals
 * set the row, updateState() copies that server into the form, and typing writes back through the
 * model's setters. Row numbers shift as rows come, go or move, so the handlers must keep
 * m_currentRow on the intended server. A running instance locks both model and form, and
 * destroying the page saves pending edits.
 */
#include "ServersPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

#include "instances/BaseInstance.h"
#include "launch/MinecraftTarget.h"
#include "servers/ServersModel.h"
#include "settings/SettingsObject.h"
#include "ui/dialogs/CustomMessageBox.h"
#include "ui/widgets/WideBar.h"

ServersPage::ServersPage(BaseInstance* instance, GameSettingsServices services, QWidget* parent)
    : QMainWindow(parent), m_instance(instance), m_services(std::move(services))
{
    ServersModel::Options options;
    options.dns = m_services.serverDns;
    // Without global settings, or with a value that is zero, negative or not a number, the default
    // from ServersModel::Options stays in place.
    if (m_services.globalSettings) {
        const int concurrent = m_services.globalSettings->get("NumberOfConcurrentTasks").toInt();
        if (concurrent > 0)
            options.maxConcurrentPings = concurrent;
    }
    // The model must exist before setupUi(), which hands it to the view and reads its column
    // count. The selection model connected below exists only after that.
    m_model = new ServersModel(m_instance->gameRoot(), options, this);
    setupUi();

    connect(serversView, &QTreeView::customContextMenuRequested, this, &ServersPage::ShowContextMenu);
    connect(serversView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ServersPage::currentChanged);
    connect(m_instance, &BaseInstance::runningStatusChanged, this, &ServersPage::runningStateChanged);
    connect(nameLine, &QLineEdit::textEdited, this, &ServersPage::nameEdited);
    connect(addressLine, &QLineEdit::textEdited, this, &ServersPage::addressEdited);
    connect(resourceComboBox, &QComboBox::currentIndexChanged, this, &ServersPage::resourceIndexChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ServersPage::rowsRemoved);
    // A reload from disk starts without a selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Qt's selection model clears itself on a reset without signalling, so currentChanged()
        // does not run and the old number would point into the new list.
        m_currentRow = -1;
        updateState();
    });

    m_locked = m_instance->isRunning();
    if (m_locked)
        m_model->setLocked(true);
    updateState();
}

ServersPage::~ServersPage()
{
    // The model is a child of the page and is deleted later, by the QObject base destructor, so it
    // can still be used here.
    m_model->saveIfDirty();
}

void ServersPage::setupUi()
{
    setObjectName("ServersPage");
    const auto makeAction = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        return action;
    };
    actionAdd = makeAction("actionAdd");
    actionRemove = makeAction("actionRemove");
    actionMove_Up = makeAction("actionMove_Up");
    actionMove_Down = makeAction("actionMove_Down");
    actionJoin = makeAction("actionJoin");
    actionRefresh = makeAction("actionRefresh");

    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    serversView = new QTreeView(central);
    serversView->setObjectName("serversView");
    serversView->setContextMenuPolicy(Qt::CustomContextMenu);
    serversView->setIconSize(QSize(64, 64));
    serversView->setAlternatingRowColors(true);
    serversView->setSelectionMode(QAbstractItemView::SingleSelection);
    serversView->setSelectionBehavior(QAbstractItemView::SelectRows);
    serversView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    serversView->setRootIsDecorated(false);
    serversView->header()->setStretchLastSection(false);
    serversView->setModel(m_model);
    serversView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < m_model->columnCount(); ++column)
        serversView->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(serversView);

    auto* grid = new QGridLayout();
    nameLabel = new QLabel(central);
    nameLabel->setObjectName("nameLabel");
    nameLine = new QLineEdit(central);
    nameLine->setObjectName("nameLine");
    addressLabel = new QLabel(central);
    addressLabel->setObjectName("addressLabel");
    addressLine = new QLineEdit(central);
    addressLine->setObjectName("addressLine");
    resourcesLabel = new QLabel(central);
    resourcesLabel->setObjectName("resourcesLabel");
    resourceComboBox = new QComboBox(central);
    resourceComboBox->setObjectName("resourceComboBox");
    // Three blank entries reserve the indexes that retranslateUi() names and
    // resourceIndexChanged() casts to Server::AcceptsTextures, so their order must match that
    // enum.
    resourceComboBox->addItems({QString(), QString(), QString()});
    nameLabel->setBuddy(nameLine);
    addressLabel->setBuddy(addressLine);
    resourcesLabel->setBuddy(resourceComboBox);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameLine, 0, 1);
    grid->addWidget(addressLabel, 1, 0);
    grid->addWidget(addressLine, 1, 1);
    grid->addWidget(resourcesLabel, 2, 0);
    grid->addWidget(resourceComboBox, 2, 1);
    layout->addLayout(grid);
    setCentralWidget(central);
    setTabOrder(serversView, nameLine);
    setTabOrder(nameLine, addressLine);
    setTabOrder(addressLine, resourceComboBox);

    toolBar = new WideBar(this);
    toolBar->setObjectName("toolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
    addToolBar(Qt::RightToolBarArea, toolBar);
    for (QAction* action : {actionAdd, actionRemove, actionMove_Up, actionMove_Down, actionJoin})
        toolBar->addAction(action);
    toolBar->addSeparator();
    toolBar->addAction(actionRefresh);

    retranslateUi();
    connect(actionAdd, &QAction::triggered, this, &ServersPage::addTriggered);
    connect(actionRemove, &QAction::triggered, this, &ServersPage::removeTriggered);
    connect(actionMove_Up, &QAction::triggered, this, &ServersPage::moveUpTriggered);
    connect(actionMove_Down, &QAction::triggered, this, &ServersPage::moveDownTriggered);
    connect(actionJoin, &QAction::triggered, this, &ServersPage::joinTriggered);
    connect(actionRefresh, &QAction::triggered, this, &ServersPage::refreshTriggered);
}

void ServersPage::retranslateUi()
{
    actionAdd->setText(tr("Add"));
    actionRemove->setText(tr("Remove"));
    actionMove_Up->setText(tr("Move Up"));
    actionMove_Down->setText(tr("Move Down"));
    actionJoin->setText(tr("Join"));
    actionRefresh->setText(tr("Refresh"));
    nameLabel->setText(tr("&Name"));
    addressLabel->setText(tr("Address"));
    resourcesLabel->setText(tr("Reso&urces"));
    resourceComboBox->setItemText(0, tr("Ask to download"));
    resourceComboBox->setItemText(1, tr("Always download"));
    resourceComboBox->setItemText(2, tr("Never download"));
    toolBar->setWindowTitle(tr("Actions"));
}

// Brings the form and actions in line with m_currentRow and m_locked. Row -1 relies on serverAt()
// answering null, which empties and disables the form. A locked page still shows the server's
// values but allows no edit, move, removal or join.
void ServersPage::updateState()
{
    const Server* server = m_model->serverAt(m_currentRow);
    const bool editable = server && !m_locked;
    for (QWidget* widget :
         {static_cast<QWidget*>(nameLine), static_cast<QWidget*>(addressLine), static_cast<QWidget*>(resourceComboBox)})
        widget->setEnabled(editable);
    for (QAction* action : {actionMove_Down, actionMove_Up, actionRemove, actionJoin})
        action->setEnabled(editable);

    // currentIndexChanged also fires for changes made in code, so without the blocker merely
    // selecting a server would write to the model. The line edits need none, since textEdited
    // ignores setText().
    const QSignalBlocker blockCombo(resourceComboBox);
    if (server) {
        addressLine->setText(server->address);
        nameLine->setText(server->name);
        resourceComboBox->setCurrentIndex(int(server->acceptsTextures));
    } else {
        addressLine->clear();
        nameLine->clear();
        resourceComboBox->setCurrentIndex(0);
    }
    actionAdd->setEnabled(!m_locked);
}

void ServersPage::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    m_currentRow = current.isValid() ? current.row() : -1;
    updateState();
}

// Keeps m_currentRow on the same server when rows above it go: with row 5 current and rows 2 to 3
// removed, 5 - (3 - 2 + 1) gives 3. If the current row itself goes, Qt's selection model first
// moves to a neighbour under the old numbering, so removing row 2 may select row 3, which becomes
// 2 here.
void ServersPage::rowsRemoved(const QModelIndex&, int first, int last)
{
    if (m_currentRow > last)
        m_currentRow -= last - first + 1;
}

void ServersPage::nameEdited(const QString& name)
{
    m_model->setName(m_currentRow, name);
}

void ServersPage::addressEdited(const QString& address)
{
    m_model->setAddress(m_currentRow, address);
}

void ServersPage::resourceIndexChanged(int index)
{
    // A combo box reports -1 when it has no current entry; the range check keeps that out of the
    // enum cast.
    if (index >= 0 && index <= 2)
        m_model->setAcceptsTextures(m_currentRow, Server::AcceptsTextures(index));
}

void ServersPage::addTriggered()
{
    // The new row goes below the current one: row 2 asks for 3, and no selection, -1, asks for 0.
    // A negative answer means nothing was added.
    const int row = m_model->addEmptyRow(m_currentRow + 1);
    if (row < 0)
        return;
    serversView->selectionModel()->clearSelection();
    serversView->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // currentChanged() runs only if the selection model sees a row change, so the row and the form
    // are also set directly.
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
    // exec() runs an event loop in which the list can change, so the server pointer is used for
    // the text beforehand and not touched afterwards.
    const int answer = box->exec();
    box->deleteLater();
    if (answer == QMessageBox::Yes)
        m_model->removeRow(m_currentRow);
}

// The same server stays current under a new number, so the form needs no refill. A refused move
// changes nothing.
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
    // The flag tells parse() what the text is: false here for a server address, true in
    // WorldListPage for a world folder.
    m_services.launchWithTarget(m_instance, MinecraftTarget::parse(server->address, false));
}

void ServersPage::refreshTriggered()
{
    m_model->queryServersStatus();
}

void ServersPage::runningStateChanged(bool running)
{
    if (running == m_locked)
        return;
    m_locked = running;
    m_model->setLocked(running);
    updateState();
}

void ServersPage::openedImpl()
{
    m_model->setObserved(true);
    if (m_services.globalSettings) {
        // The visibility state is raw bytes kept in a text setting, hence base64 both ways. The
        // key contains id(), so pages with different ids do not share an entry.
        m_wideBarSetting =
            m_services.globalSettings->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), QString());
        toolBar->setVisibilityState(QByteArray::fromBase64(m_wideBarSetting->get().toString().toUtf8()));
    }
    m_model->queryServersStatus();
}

void ServersPage::closedImpl()
{
    m_model->setObserved(false);
    if (m_wideBarSetting)
        m_wideBarSetting->set(QString::fromUtf8(toolBar->getVisibilityState().toBase64()));
}

void ServersPage::ShowContextMenu(const QPoint& pos)
{
    QMenu* menu = toolBar->createContextMenu(this, tr("Context menu"));
    // popup() returns at once, so the menu has to delete itself on closing. The position arrives
    // in viewport coordinates.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(serversView->viewport()->mapToGlobal(pos));
}

// Takes the tool bar's show/hide entry out of the window's standard menu, so the bar cannot be
// hidden from there. QMainWindow may return null.
QMenu* ServersPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu)
        menu->removeAction(toolBar->toggleViewAction());
    return menu;
}
