/*
 * Shows the components of a game instance in a filtered list and runs the actions that change
 * them. The list goes from the PackProfile through an icon proxy and a filter proxy to the view,
 * so a view index has to be mapped back to a profile row before use. Selection changes drive the
 * enabled actions and the problem text below the list. Slots that ask the user something hold on
 * to the component or its uid and not to a row, then check that the instance is still there before
 * they change the profile. The tool bar is built from one table, and its actions are found again
 * by object name.
 */
#include "VersionPage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "NewComponentDialog.h"
#include "meta/VersionList.h"
#include "minecraft/MinecraftInstance.h"
#include "net/Mode.h"
#include "platform/DesktopServices.h"
#include "settings/SettingsObject.h"
#include "tasks/SequentialTask.h"
#include "ui/dialogs/InstallLoaderDialog.h"
#include "ui/framework/BasePageContainer.h"
#include "ui/framework/CustomMessageBox.h"
#include "ui/framework/InfoFrame.h"
#include "ui/framework/ModListView.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/instance/settings/VersionChoice.h"
#include "ui/util/GuiUtil.h"
#include "ui/widgets/WideBar.h"
#include "util/Exception.h"
#include "versionmodel/ComponentUpdateTask.h"
#include "versionmodel/PackProfile.h"

// The parent widget also owns the proxy; the guarded pointer turns null when that widget is
// destroyed.
IconProxy::IconProxy(QWidget* parentWidget) : QIdentityProxyModel(parentWidget), m_parentWidget(parentWidget) {}

// The source model gives a severity word as the decoration of column 0, and this swaps the word
// for an icon. Other roles and columns pass through unchanged.
QVariant IconProxy::data(const QModelIndex& index, int role) const
{
    const QVariant value = QIdentityProxyModel::data(index, role);
    if (role != Qt::DecorationRole || index.column() != 0 || !m_parentWidget)
        return value;
    const QString key = value.toString();
    if (key == "warning")
        return QIcon::fromTheme("status-yellow");
    if (key == "error")
        return QIcon::fromTheme("status-bad");
    // Anything but the two words above, an empty value included, counts as no problem and gets the
    // good icon.
    return QIcon::fromTheme("status-good");
}

namespace {
// One row of the tool bar table. The name becomes the action's object name and is the key for
// action(), so a renamed row needs the same change at each action("...") call: a name that is not
// found gives null, and the callers use the result unchecked.
struct ActionRow
{
    const char* name;
    // Text and tip stay untranslated here; retranslate() passes them through tr(), so a language
    // change can run over the same table again.
    const char* text;
    const char* tip;
};

// The tool bar, top to bottom; empty names are separators.
const ActionRow actionRows[] = {
    {"actionChange_version", QT_TR_NOOP("Change Version"), QT_TR_NOOP("Change version of the selected component.")},
    {"actionMove_up", QT_TR_NOOP("Move Up"), QT_TR_NOOP("Make the selected component apply sooner.")},
    {"actionMove_down", QT_TR_NOOP("Move Down"), QT_TR_NOOP("Make the selected component apply later.")},
    {"actionRemove", QT_TR_NOOP("Remove"), QT_TR_NOOP("Remove selected component from the instance.")},
    {"", "", ""},
    {"actionCustomize", QT_TR_NOOP("Customize"), QT_TR_NOOP("Customize selected component.")},
    {"actionEdit", QT_TR_NOOP("Edit"), QT_TR_NOOP("Edit selected component.")},
    {"actionRevert", QT_TR_NOOP("Revert"), QT_TR_NOOP("Revert the selected component to default.")},
    {"", "", ""},
    {"actionInstall_Loader", QT_TR_NOOP("Install Loader"), QT_TR_NOOP("Install a mod loader.")},
    {"actionAdd_to_Minecraft_jar", QT_TR_NOOP("Add to Minecraft.jar"),
     QT_TR_NOOP("Add a mod into the Minecraft jar file.")},
    {"actionReplace_Minecraft_jar", QT_TR_NOOP("Replace Minecraft.jar"), ""},
    {"actionAdd_Agents", QT_TR_NOOP("Add Agents"), QT_TR_NOOP("Add Java agents.")},
    {"actionAdd_Empty", QT_TR_NOOP("Add Empty"), QT_TR_NOOP("Add an empty custom component.")},
    {"actionImport_Components", QT_TR_NOOP("Import Components"), QT_TR_NOOP("Import existing component JSON files.")},
    {"", "", ""},
    {"actionMinecraftFolder", QT_TR_NOOP("Open .minecraft"), QT_TR_NOOP("Open the instance's .minecraft folder.")},
    {"actionLibrariesFolder", QT_TR_NOOP("Open libraries"), QT_TR_NOOP("Open the instance's local libraries folder.")},
    {"actionReload", QT_TR_NOOP("Reload"), QT_TR_NOOP("Reload all components.")},
    {"actionDownload_All", QT_TR_NOOP("Download all"),
     QT_TR_NOOP("Download the files needed to launch the instance now.")},
};

// A free function has no tr() of its own, so the title borrows the page's translation context.
void errorBox(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, VersionPage::tr("Error"), text);
}

// Asks a yes or no question with No as the default, so a stray Enter changes nothing. exec() runs
// a nested event loop: the list and the instance may have changed by the time this returns, and
// callers have to look again.
bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox* box = CustomMessageBox::selectable(parent, title, text, QMessageBox::Warning,
                                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const int answer = box->exec();
    // The box comes from the heap, and closing it does not free it.
    box->deleteLater();
    return answer == QMessageBox::Yes;
}
}  // namespace

// The order in here matters: the form first, since its actions and view are used below, then the
// read of the list, then the proxies, and the connections to the selection last. Instance and
// profile are borrowed and must outlive the page.
VersionPage::VersionPage(MinecraftInstance* instance, GameSettingsServices services, QWidget* parent)
    : QMainWindow(parent), m_instance(instance), m_profile(instance->getPackProfile()), m_services(std::move(services))
{
    buildForm();
    m_toolBar->insertSpacer(action("actionReload"));
    // The list is read on the pool; a read of this page's reload that fails is told once it ended, outside the
    // list's own work.
    connect(m_profile, &PackProfile::readFailed, this, [this](const QString& error) {
        // Other code may have the list read as well. Just the task remembered by
        // reloadPackProfile() is answered here; m_ownReload is null once that task is destroyed,
        // and then nothing matches.
        const auto reading = m_profile->getCurrentTask();
        if (!reading || reading.get() != m_ownReload)
            return;
        // With the page as context, the queued call is dropped if the page is destroyed before it
        // runs.
        QMetaObject::invokeMethod(
            this, [this, error] { errorBox(this, error); }, Qt::QueuedConnection);
    });
    // Comes after the connection above, so a failure of this first read can reach the handler.
    reloadPackProfile();

    // First link of the chain from profile to icons to filter to view. sourceRow() and preselect()
    // walk these same two steps by hand, so another proxy in between has to be added to both.
    m_iconProxy = new IconProxy(m_view);
    m_iconProxy->setSourceModel(m_profile);
    m_filterModel = new QSortFilterProxyModel(this);
    // Rows are filtered again when their data changes, not just when the search text does.
    m_filterModel->setDynamicSortFilter(true);
    m_filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filterModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    // -1 makes the filter look in every column, so a version number is found as well as a name.
    m_filterModel->setFilterKeyColumn(-1);
    m_filterModel->setSourceModel(m_iconProxy);
    m_view->setModel(m_filterModel);
    m_view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // setModel() gives the view a new selection model, so these connections have to follow it.
    // Slots run in the order they were connected: the buttons first, then the problem text.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &VersionPage::versionCurrent);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &VersionPage::packageCurrent);
    // -1 makes updateButtons() take the row from the selection, as the signal itself names no
    // component.
    connect(m_profile, &PackProfile::minecraftChanged, this, [this] { updateButtons(-1); });
    connect(m_view, &QTreeView::customContextMenuRequested, this, &VersionPage::showContextMenu);
    // Activating a row, by double click or Enter depending on the platform, switches the component
    // on or off.
    connect(m_view, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (auto component = m_profile->getComponent(size_t(sourceRow(index))))
            component->setEnabled(!component->isEnabled());
    });
    connect(m_filterEdit, &QLineEdit::textChanged, this, &VersionPage::onFilterTextChanged);
    connect(action("actionChange_version"), &QAction::triggered, this, &VersionPage::changeVersionTriggered);
    connect(action("actionMove_up"), &QAction::triggered, this, &VersionPage::moveUpTriggered);
    connect(action("actionMove_down"), &QAction::triggered, this, &VersionPage::moveDownTriggered);
    connect(action("actionInstall_Loader"), &QAction::triggered, this, &VersionPage::installLoaderTriggered);
    connect(action("actionAdd_to_Minecraft_jar"), &QAction::triggered, this, &VersionPage::addToMinecraftJarTriggered);
    connect(action("actionReplace_Minecraft_jar"), &QAction::triggered, this,
            &VersionPage::replaceMinecraftJarTriggered);
    connect(action("actionAdd_Agents"), &QAction::triggered, this, &VersionPage::addAgentsTriggered);
    connect(action("actionAdd_Empty"), &QAction::triggered, this, &VersionPage::addEmptyTriggered);
    connect(action("actionImport_Components"), &QAction::triggered, this, &VersionPage::importComponentsTriggered);
    connect(action("actionDownload_All"), &QAction::triggered, this, &VersionPage::downloadAllTriggered);
    connect(action("actionRemove"), &QAction::triggered, this, &VersionPage::removeTriggered);
    connect(action("actionCustomize"), &QAction::triggered, this, &VersionPage::customizeTriggered);
    connect(action("actionEdit"), &QAction::triggered, this, &VersionPage::editTriggered);
    connect(action("actionRevert"), &QAction::triggered, this, &VersionPage::revertTriggered);
    connect(action("actionMinecraftFolder"), &QAction::triggered, this, &VersionPage::minecraftFolderTriggered);
    connect(action("actionLibrariesFolder"), &QAction::triggered, this, &VersionPage::librariesFolderTriggered);
    connect(action("actionReload"), &QAction::triggered, this, &VersionPage::reloadTriggered);

    // Needed besides the next call: preselect() returns early on an empty list, and the actions
    // must then be disabled here.
    updateButtons(-1);
    preselect(0);
}

VersionPage::~VersionPage() = default;

// Builds in code what would otherwise come from a form: the list on top, the search field and the
// problem frame below it, and the tool bar on the right. It must run once, before anything calls
// action().
void VersionPage::buildForm()
{
    setObjectName("VersionPage");
    resize(961, 1091);
    auto* central = new QWidget(this);
    central->setObjectName("centralwidget");
    auto* horizontal = new QHBoxLayout(central);
    horizontal->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; addLayout() hands it to the outer layout, which then owns it.
    auto* vertical = new QVBoxLayout();
    horizontal->addLayout(vertical);
    m_view = new ModListView(central);
    m_view->setObjectName("packageView");
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row order is the order in which components apply, and the move actions work on it, so
    // the user must not be able to sort the view.
    m_view->setSortingEnabled(false);
    m_view->setHeaderHidden(false);
    // currentRow() takes the first selected row and relies on there being at most one.
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without this policy the view would not emit customContextMenuRequested, and
    // showContextMenu() would not run.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    vertical->addWidget(m_view);
    m_filterEdit = new QLineEdit(central);
    m_filterEdit->setObjectName("filterEdit");
    vertical->addWidget(m_filterEdit);
    m_frame = new InfoFrame(central);
    m_frame->setObjectName("frame");
    m_frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    vertical->addWidget(m_frame);
    setCentralWidget(central);

    m_toolBar = new WideBar(this);
    m_toolBar->setObjectName("toolBar");
    m_toolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setFloatable(false);
    for (const ActionRow& row : actionRows) {
        // An empty C string starts with its terminating zero, which marks a separator row.
        if (!*row.name) {
            m_toolBar->addSeparator();
            continue;
        }
        // Owned by the page and not by the bar, so findChild() on the page reaches it.
        auto* entry = new QAction(this);
        entry->setObjectName(row.name);
        m_toolBar->addAction(entry);
    }
    addToolBar(Qt::RightToolBarArea, m_toolBar);
    // Comes last because it writes to the search field, the bar and the actions made above.
    retranslate();
}

// Sets the visible texts from the table again. Separator rows have an empty name, for which
// action() gives null, and are skipped.
void VersionPage::retranslate()
{
    m_filterEdit->setPlaceholderText(tr("Search"));
    m_toolBar->setWindowTitle(tr("Actions"));
    for (const ActionRow& row : actionRows) {
        if (QAction* entry = action(row.name)) {
            entry->setText(tr(row.text));
            // With an empty tool tip QAction falls back to its text, so the row "Replace
            // Minecraft.jar" shows just that.
            entry->setToolTip(*row.tip ? tr(row.tip) : QString());
        }
    }
}

// Searches the page's children by object name and gives null for an unknown one. The empty name is
// caught first, as findChild() would otherwise match an unnamed action such as a separator, or any
// action at all for a null string.
QAction* VersionPage::action(const QString& objectName) const
{
    return objectName.isEmpty() ? nullptr : findChild<QAction*>(objectName);
}

// The icon service is an optional callback; without it a theme icon stands in.
QIcon VersionPage::icon() const
{
    return m_services.instanceIcon ? m_services.instanceIcon(m_instance->iconKey()) : QIcon::fromTheme("minecraft");
}

// The visibility of the bar's buttons is kept per page id, here under "WideBarVisibility_version".
// The state is binary, so it is stored as Base64 text; on first use the setting is empty and an
// empty state is passed on.
void VersionPage::openedImpl()
{
    m_wideBarSetting =
        m_instance->globalSettings()->getOrRegisterSetting(QString("WideBarVisibility_%1").arg(id()), "");
    m_toolBar->setVisibilityState(QByteArray::fromBase64(m_wideBarSetting->get().toString().toUtf8()));
}

void VersionPage::closedImpl()
{
    // The setting is fetched on opening, so a page closed without having been opened has none and
    // stores nothing.
    if (m_wideBarSetting)
        m_wideBarSetting->set(QString::fromUtf8(m_toolBar->getVisibilityState().toBase64()));
}

// Takes the bar's own show/hide entry out of the menu, so the bar cannot be hidden from there. The
// base class may return null, and the caller owns the menu.
QMenu* VersionPage::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu)
        menu->removeAction(m_toolBar->toggleViewAction());
    return menu;
}

// Starts a new read of the list and gives false after showing an error if it could not be started.
// True does not mean that the list has been read: that goes on in the pool, and a later failure
// arrives through readFailed.
bool VersionPage::reloadPackProfile()
{
    try {
        const PackProfile::Result result = m_profile->reload(Net::Mode::Online);
        // Remembered before the result is looked at, so the readFailed handler can tell this
        // page's task from others.
        m_ownReload = m_profile->getCurrentTask().get();
        if (result.success)
            return true;
        errorBox(this, result.error);
    } catch (const Exception& e) {
        errorBox(this, e.cause());
    } catch (...) {
        errorBox(this, tr("Couldn't load the instance profile."));
    }
    return false;
}

void VersionPage::refreshContainer()
{
    // The page has no container until it has been put into one.
    if (m_container)
        m_container->refreshContainer();
}

// Undoes the filter and then the icon proxy. If the filter leaves profile rows 2 and 5, view row 1
// maps to 5. An invalid index gives -1.
int VersionPage::sourceRow(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    return m_iconProxy->mapToSource(m_filterModel->mapToSource(viewIndex)).row();
}

// Goes by the selection, not by the view's current index; a filter that hides the selected row
// leaves nothing selected and gives -1.
int VersionPage::currentRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : sourceRow(rows.first());
}

// Looks the component up anew on each call. The shared pointer keeps the object alive across a
// dialog even if the list drops it meanwhile; its row must then be found again with rowOf().
shared_qobject_ptr<Component> VersionPage::current() const
{
    const int row = currentRow();
    return row < 0 ? nullptr : m_profile->getComponent(size_t(row));
}

// Enables the actions that depend on a component. -1 means the selected row; if nothing is
// selected the row stays -1, the component is null and all seven are disabled.
void VersionPage::updateButtons(int row)
{
    if (row == -1)
        row = currentRow();
    const auto component = row < 0 ? nullptr : m_profile->getComponent(size_t(row));
    action("actionChange_version")->setEnabled(component && component->isVersionChangeable());
    // A move swaps with a neighbour, so there must be one that moves too.
    const auto canSwapWith = [&](int other) {
        // Negative rows are stopped before the cast, which would turn them into huge indexes. For
        // the first row, 0 - 1 gives no neighbour and Move Up is off. With no selection, -1 + 1
        // names row 0, but the null component still keeps Move Down off.
        const auto neighbour = other < 0 ? nullptr : m_profile->getComponent(size_t(other));
        return component && component->isMoveable() && neighbour && neighbour->isMoveable();
    };
    action("actionMove_up")->setEnabled(canSwapWith(row - 1));
    action("actionMove_down")->setEnabled(canSwapWith(row + 1));
    action("actionRemove")->setEnabled(component && component->isRemovable());
    action("actionCustomize")->setEnabled(component && component->isCustomizable());
    action("actionEdit")->setEnabled(component && component->isCustom());
    action("actionRevert")->setEnabled(component && component->isRevertible());
}

// Selects a profile row, or the nearest one that exists: with 5 components, row 7 becomes 4.
void VersionPage::preselect(int row)
{
    const int count = m_profile->rowCount();
    // std::clamp needs its upper bound not below the lower one, which an empty list would break
    // with -1.
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    const QModelIndex source = m_profile->index(row, 0);
    const QModelIndex viewIndex = m_filterModel->mapFromSource(m_iconProxy->mapFromSource(source));
    if (viewIndex.isValid())
        m_view->selectionModel()->select(viewIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // select() leaves the current index alone, so currentChanged does not fire and the buttons
    // have to be updated here.
    updateButtons(row);
}

void VersionPage::versionCurrent(const QModelIndex& current, const QModelIndex&)
{
    m_currentRow = sourceRow(current);
    updateButtons(m_currentRow);
}

// Fills the frame below the list with the problems of the current component, and empties it if
// there is no component or no warning or error.
void VersionPage::packageCurrent(const QModelIndex& current, const QModelIndex&)
{
    const auto clear = [this] { m_frame->clear(); };
    const int row = sourceRow(current);
    const auto component = row < 0 ? nullptr : m_profile->getComponent(size_t(row));
    if (!component) {
        clear();
        return;
    }
    switch (component->getProblemSeverity()) {
        case ProblemSeverity::Warning:
            // The frame gets the name as rich text, so characters such as < are escaped to show as
            // they are.
            m_frame->setName(tr("%1 possibly has issues.").arg(component->getName().toHtmlEscaped()));
            break;
        case ProblemSeverity::Error:
            m_frame->setName(tr("%1 has issues!").arg(component->getName().toHtmlEscaped()));
            break;
        default:
            clear();
            return;
    }
    QString description;
    for (const PatchProblem& problem : component->getProblems()) {
        // Problems of other severities are listed too, without a prefix.
        if (problem.severity == ProblemSeverity::Warning)
            description += tr("Warning: ");
        else if (problem.severity == ProblemSeverity::Error)
            description += tr("Error: ");
        description += problem.description + "\n";
    }
    m_frame->setDescription(description);
}

void VersionPage::showContextMenu(const QPoint& pos)
{
    QMenu* menu = m_toolBar->createContextMenu(this, tr("Context menu"));
    menu->exec(m_view->mapToGlobal(pos));
    // exec() has returned by now, so a chosen action has already run.
    delete menu;
}

void VersionPage::onFilterTextChanged(const QString& text)
{
    // The text is matched literally: a dot finds a dot and is no pattern. Empty text shows every
    // row again.
    m_filterModel->setFilterFixedString(text);
}

void VersionPage::reloadTriggered()
{
    reloadPackProfile();
    refreshContainer();
}

// Removes the selected component, asking first if it is custom. The list is read again afterwards
// even if the removal failed, so the view shows what is there.
void VersionPage::removeTriggered()
{
    const auto component = current();
    if (!component)
        return;
    if (component->isCustom() &&
        !confirm(this, tr("Confirm Removal"),
                 tr("You are about to remove \"%1\".\nThis is permanent and will completely remove the custom "
                    "component.\n\nAre you sure?")
                     .arg(component->getName())))
        return;
    // The list may have been read again while the question was open.
    const int row = rowOf(component);
    if (instanceWent() || row < 0)
        return;
    if (!m_profile->remove(row))
        errorBox(this, tr("Couldn't remove file"));
    updateButtons(-1);
    reloadPackProfile();
    refreshContainer();
}

// Makes no check of its own: updateButtons() enables the action just when the component and its
// neighbour may both move.
void VersionPage::moveUpTriggered()
{
    try {
        m_profile->move(currentRow(), PackProfile::Up);
    } catch (const Exception& e) {
        errorBox(this, e.cause());
    }
    // The component has new neighbours now; at the top of the list, for example, Move Up has to go
    // off.
    updateButtons(-1);
}

void VersionPage::moveDownTriggered()
{
    try {
        m_profile->move(currentRow(), PackProfile::Down);
    } catch (const Exception& e) {
        errorBox(this, e.cause());
    }
    updateButtons(-1);
}

// The pattern of the file actions below as well: browse, check the instance, hand the files to the
// profile, update the buttons. A cancelled dialog gives no files, and nothing is installed.
void VersionPage::addToMinecraftJarTriggered()
{
    const QStringList files =
        GuiUtil::BrowseForFiles("jarmod", tr("Select jar mods"), tr("Minecraft.jar mods") + " (*.zip *.jar)",
                                m_instance->globalSettings()->get("CentralModsDir").toString(), parentWidget());
    if (instanceWent())
        return;
    if (!files.isEmpty())
        m_profile->installJarMods(files);
    updateButtons(-1);
}

void VersionPage::replaceMinecraftJarTriggered()
{
    const QString file =
        GuiUtil::BrowseForFile("jar", tr("Select jar"), tr("Minecraft.jar replacement") + " (*.jar)",
                               m_instance->globalSettings()->get("CentralModsDir").toString(), parentWidget());
    if (instanceWent())
        return;
    if (!file.isEmpty())
        m_profile->installCustomJar(file);
    updateButtons(-1);
}

void VersionPage::importComponentsTriggered()
{
    const QStringList files =
        GuiUtil::BrowseForFiles("component", tr("Select components"), tr("Components") + " (*.json)",
                                m_instance->globalSettings()->get("CentralModsDir").toString(), parentWidget());
    if (instanceWent())
        return;
    // The result comes back through a callback that may run after the page is gone, hence the
    // guarded pointer. The tr() calls inside need no page, as tr() is static.
    if (!files.isEmpty())
        m_profile->installComponents(files, [page = QPointer<VersionPage>(this)](bool allTaken) {
            if (!page)
                return;
            if (!allTaken)
                QMessageBox::warning(page, tr("Failed to import components"),
                                     tr("Some components could not be imported. Check logs for details"));
            page->updateButtons(-1);
        });
    // Does not wait for the import; the callback updates the buttons once more.
    updateButtons(-1);
}

void VersionPage::addAgentsTriggered()
{
    const QStringList files =
        GuiUtil::BrowseForFiles("agent", tr("Select agents"), tr("Java agents") + " (*.jar)",
                                m_instance->globalSettings()->get("CentralModsDir").toString(), parentWidget());
    if (instanceWent())
        return;
    if (!files.isEmpty())
        m_profile->installAgents(files);
    updateButtons(-1);
}

// Hands the uids already in the list to the dialog, so the new component cannot take one of them.
void VersionPage::addEmptyTriggered()
{
    NewComponentDialog dialog(QString(), QString(), this);
    QStringList uids;
    for (int row = 0; row < m_profile->rowCount(); ++row)
        uids.append(m_profile->getComponent(size_t(row))->getID());
    dialog.setBlacklist(uids);
    if (dialog.exec() != QDialog::Accepted || instanceWent())
        return;
    qDebug() << "name:" << dialog.name();
    qDebug() << "uid:" << dialog.uid();
    m_profile->installEmpty(dialog.uid(), dialog.name());
}

void VersionPage::installLoaderTriggered()
{
    // The dialog is given the profile itself, so its result is not needed here and the container
    // is refreshed either way.
    InstallLoaderDialog dialog(m_profile, QString(), this);
    dialog.exec();
    refreshContainer();
}

// Compares the objects, not their uids. If a new read replaced the component by a new object with
// the same uid, this gives -1 and a pending removal or revert is dropped.
int VersionPage::rowOf(const shared_qobject_ptr<Component>& component) const
{
    const auto& components = m_profile->components();
    for (int row = 0; row < components.size(); ++row) {
        if (components[row] == component)
            return row;
    }
    return -1;
}

bool VersionPage::instanceWent() const
{
    // Reads a status from the instance, so the object itself must still exist after its folder is
    // gone.
    return m_instance->currentStatus() == BaseInstance::Gone;
}

void VersionPage::minecraftFolderTriggered()
{
    DesktopServices::openPath(m_instance->gameRoot(), true);
}

void VersionPage::librariesFolderTriggered()
{
    DesktopServices::openPath(m_instance->getLocalLibraryPath(), true);
}

void VersionPage::customizeTriggered()
{
    const int row = currentRow();
    const auto component = current();
    // A component whose version file is not loaded is left as it is.
    if (!component || !component->getVersionFile())
        return;
    m_profile->customize(row);
    updateButtons(-1);
    // The row was taken before the change, so the selection returns to the same place.
    preselect(row);
}

void VersionPage::editTriggered()
{
    const auto component = current();
    if (!component)
        return;
    // The editor's opener looks for the file off this thread and tells when it is not there.
    if (m_services.openJsonEditor)
        m_services.openJsonEditor(component->getFilename());
}

void VersionPage::revertTriggered()
{
    const auto component = current();
    if (!component)
        return;
    // Asked for each revert, as the custom data is lost. The component is then searched anew, like
    // after the question in removeTriggered().
    if (!confirm(this, tr("Confirm Reversion"),
                 tr("You are about to revert \"%1\".\nThis is permanent and will completely revert your "
                    "customizations.\n\nAre you sure?")
                     .arg(component->getName())))
        return;
    const int row = rowOf(component);
    if (instanceWent() || row < 0)
        return;
    m_profile->revertToBase(row);
    updateButtons(-1);
    preselect(row);
    refreshContainer();
}

// Builds the request for the shared chooser and returns its answer, null if nothing was chosen.
// The caller has checked that the component has a version list; the local pointer holds that list
// while the chooser is open.
BaseVersion::Ptr VersionPage::chooseComponentVersion(const shared_qobject_ptr<Component>& component)
{
    const auto list = component->getVersionList();
    VersionChoiceRequest request;
    request.title = tr("Change %1 version").arg(component->getName());
    const QString uid = component->getID();
    // These two mappings components get messages of their own; others keep the request's defaults.
    if (uid == "net.fabricmc.intermediary" || uid == "org.quiltmc.hashed") {
        request.emptyText = tr("No intermediary mappings versions are currently available.");
        request.errorText = tr("Couldn't load or download the intermediary mappings version lists!");
    }
    // With game version 1.20.1, versions made for 1.20.1 and versions naming no game pass the
    // filter, while those for 1.19.4 are left out.
    const QString gameVersion = m_profile->getComponentVersion("net.minecraft");
    // Versions made for this game version or for none.
    request.filter = Filters::any({Filters::equals(QString()), Filters::equals(gameVersion)});
    request.currentVersion = component->getVersion();
    return chooseVersion(this, list.get(), request);
}

void VersionPage::changeVersionTriggered()
{
    const auto component = current();
    if (!component)
        return;
    const auto list = component->getVersionList();
    if (!list)
        return;
    // Recommendations from an earlier call would otherwise mix with the ones added below.
    list->clearExternalRecommends();
    const QString uid = component->getID();
    // For LWJGL the game decides which version fits, so the one it requires is marked as
    // recommended in the chooser.
    if (uid == "org.lwjgl" || uid == "org.lwjgl3") {
        if (const auto game = m_profile->getComponent(QString("net.minecraft"))) {
            for (const Meta::Require& require : game->m_cachedRequires) {
                if (require.uid != uid)
                    continue;
                // An exact requirement wins over a suggestion: equals "3.3.2" with suggests
                // "3.3.1" gives 3.3.2, and an empty equals gives 3.3.1.
                const QString wanted = require.equals.isEmpty() ? require.suggests : require.equals;
                if (!wanted.isEmpty())
                    list->addExternalRecommends({wanted});
            }
        }
    }
    const BaseVersion::Ptr chosen = chooseComponentVersion(component);
    if (!chosen || instanceWent())
        return;
    qDebug() << "Change" << uid << "to" << chosen->descriptor();
    // Passes the uid and not the component, which may have left the list while the chooser was
    // open.
    applyVersionChange(uid, chosen->descriptor());
}

void VersionPage::applyVersionChange(const QString& uid, const QString& version)
{
    const bool game = uid == "net.minecraft";
    if (game) {
        SettingsObject* own = m_instance->settings();
        // The instance's own Java path is dropped just if automatic choice is on both globally and
        // for the instance, and the path is overridden. If one of the three is off, the user's
        // path stays.
        if (m_instance->globalSettings()->get("AutomaticJavaSwitch").toBool() && own->get("AutomaticJava").toBool() &&
            own->get("OverrideJavaLocation").toBool()) {
            own->set("OverrideJavaLocation", false);
            own->set("JavaPath", "");
        }
    }
    // The new version must be set before resolve(), which works out the dependencies from it.
    m_profile->setComponentVersion(uid, version, game);
    m_profile->resolve(Net::Mode::Online);
    refreshContainer();
}

// Runs the instance's update tasks one after another behind a progress dialog and returns when
// they have ended.
void VersionPage::downloadAllTriggered()
{
    const QList<Task::Ptr> tasks = m_instance->createUpdateTask();
    if (tasks.isEmpty())
        return;
    auto sequence = makeShared<SequentialTask>();
    for (const Task::Ptr& task : tasks)
        sequence->addTask(task);
    // The lambda holds a plain pointer to the sequence. A shared one, stored in the sequence's own
    // connection, would keep the sequence alive for good.
    connect(sequence.get(), &Task::failed, this, [this, failed = sequence.get()](const QString& reason) {
        // A failure that was already dealt with elsewhere gets no second message.
        if (!failed->failureAnswered())
            onGameUpdateError(reason);
    });
    ProgressDialog dialog(this);
    dialog.execWithTask(sequence.get());
    updateButtons(-1);
    refreshContainer();
}

// Runs inside the task's failed signal, so the box is shown without blocking and deletes itself
// when closed.
void VersionPage::onGameUpdateError(const QString& reason)
{
    QMessageBox* box = CustomMessageBox::selectable(this, tr("Error updating instance"), reason, QMessageBox::Warning);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
