/*
 * Builds the window around a page container and turns its buttons into signals, so launching and
 * killing are left to whoever listens. The instance's own signals drive the rest: profiler and
 * running changes refresh the buttons, and its loss closes the window. A close goes through
 * closeEvent, which asks the pages first unless m_doNotSave is set, stores the layout in the
 * global settings and emits isClosing once. Both m_doNotSave and m_closed go from false to true
 * and never back.
 */
#include "InstanceWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

#include "settings/SettingsObject.h"
#include "tasks/Retirement.h"
#include "ui/framework/BasePage.h"
#include "ui/framework/PageContainer.h"
#include "ui/framework/ProgressDialog.h"
#include "ui/framework/ScreenFit.h"
#include "ui/instance/InstanceLaunchMenu.h"
#include "ui/instance/InstancePageProvider.h"
#include "ui/instance/pages/ManagedPackPage.h"

InstanceWindow::InstanceWindow(BaseInstance* instance,
                               const Net::Context* net,
                               GameSettingsServices services,
                               const LogColors* logColors,
                               QWidget* parent)
    : QMainWindow(parent), m_hold(instance), m_instance(instance), m_instanceId(instance->id())
{
    setWindowTitle(tr("Console window for ") + m_instance->name());

    QString editTitle;
    {
        // The provider lives only for this block, so the title is copied out for the lambda below,
        // and the container has to take what it needs while it is constructed.
        InstancePageProvider provider(m_instance, net, std::move(services), logColors);
        editTitle = provider.dialogTitle();
        m_container = new PageContainer(&provider, "console", this);
    }
    // The window is the console while the game log shows and the instance's editor on every other page.
    connect(m_container, &PageContainer::selectedPageChanged, this, [this, editTitle](BasePage*, BasePage* selected) {
        // The console title reads the instance's name at each page change, while editTitle keeps
        // its text from construction. A null selection gets the console title.
        setWindowTitle(selected && selected->id() != "console" ? editTitle
                                                               : tr("Console window for ") + m_instance->name());
    });
    m_container->setParentContainer(this);
    setCentralWidget(m_container);
    setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName("horizontalLayout");
    buttons->setContentsMargins(0, 0, 6, 6);

    auto* helpButton = new QPushButton(tr("Help"), this);
    connect(helpButton, &QPushButton::clicked, m_container, &PageContainer::help);
    buttons->addWidget(helpButton);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_launchButton = new QToolButton(this);
    m_launchButton->setText(tr("&Launch"));
    m_launchButton->setToolTip(tr("Launch the instance"));
    m_launchButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_launchButton->setMinimumWidth(80);
    connect(m_launchButton, &QToolButton::clicked, this,
            [this] { emit launchRequested(m_instance, LaunchMode::Normal); });
    buttons->addWidget(m_launchButton);

    m_killButton = new QPushButton(tr("&Kill"), this);
    m_killButton->setToolTip(tr("Kill the running instance"));
    m_killButton->setShortcut(QKeySequence(tr("Ctrl+K")));
    connect(m_killButton, &QPushButton::clicked, this, [this] { emit killRequested(m_instance); });
    buttons->addWidget(m_killButton);

    // Uses the launch and kill buttons without a null check, so it has to run after both are made.
    updateButtons();

    m_closeButton = new QPushButton(tr("Close"), this);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Like a dialog, the window closes with Escape; the close still asks the pages to save.
    m_closeButton->setShortcut(QKeySequence::Cancel);
    buttons->addWidget(m_closeButton);
    m_container->addButtons(buttons);

    connect(m_instance, &BaseInstance::profilerChanged, this, &InstanceWindow::updateButtons);

    SettingsObject* settings = m_instance->globalSettings();
    // Both settings hold Qt's binary data as base64 text, the form closeEvent writes. When the
    // geometry can't be restored, expandedTo takes the larger value per dimension: a hint of 700
    // by 900 becomes 800 by 900 before the screen limit.
    restoreState(QByteArray::fromBase64(settings->get("ConsoleWindowState").toString().toUtf8()));
    // The first opening takes the pages' size, within the screen: some pages ask for more height than it has.
    if (!restoreGeometry(QByteArray::fromBase64(settings->get("ConsoleWindowGeometry").toString().toUtf8())))
        ScreenFit::resizeToFit(this, sizeHint().expandedTo(QSize(800, 600)));

    connect(m_instance, &BaseInstance::runningStatusChanged, this, &InstanceWindow::runningStateChanged);
    connect(m_instance, &BaseInstance::statusChanged, this, &InstanceWindow::on_instanceStatusChanged);
    // Only the list's end deletes a held instance; the window does not stay over it.
    connect(m_instance, &QObject::destroyed, this, &InstanceWindow::closeOverGoneInstance);
    // The managed-pack page closes the window once it updated the pack.
    if (auto* packPage = dynamic_cast<ManagedPackPage*>(m_container->getPage("managed_pack")))
        packPage->setHost(this);

    show();
}

void InstanceWindow::updateButtons()
{
    m_launchButton->setEnabled(m_instance->canLaunch());
    m_killButton->setEnabled(m_instance->isRunning());
    // The menu is made on the first call, and each later call fills the same one.
    if (!m_launchMenu) {
        m_launchMenu = new QMenu(this);
        m_launchButton->setMenu(m_launchMenu);
    }
    // A choice in the menu leaves through the same signal as the Launch button, but with the mode
    // the menu passes.
    InstanceLaunchMenu::fill(m_launchMenu, m_instance, m_profilers,
                             [this](BaseInstance* instance, LaunchMode mode) { emit launchRequested(instance, mode); });
}

void InstanceWindow::setProfilers(InstanceLaunchMenu::ProfilerMap profilers)
{
    // Replaces the whole map. Until the first call the menu is filled from an empty one.
    m_profilers = std::move(profilers);
    updateButtons();
}

void InstanceWindow::runningStateChanged(bool running)
{
    // A start also brings up the console page; a stop selects no page.
    updateButtons();
    m_container->refreshContainer();
    if (running)
        selectPage("console");
}

void InstanceWindow::on_instanceStatusChanged(BaseInstance::Status, BaseInstance::Status newStatus)
{
    if (newStatus == BaseInstance::Gone)
        closeOverGoneInstance();
}

void InstanceWindow::closeOverGoneInstance()
{
    // The flag also marks that a close is already queued, so when both the Gone status and the
    // destruction are reported, the second returns here. As it is set before the queued call, a
    // close arriving in between skips the pages' questions too.
    if (m_doNotSave)
        return;
    m_doNotSave = true;
    // With the window as its context, the call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            endOwnModals();
            close();
        },
        Qt::QueuedConnection);
}

void InstanceWindow::endOwnModals()
{
    // A modal dialog is a top-level widget even when it has a parent, so the search covers the
    // whole application and ownership is worked out below.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == this || !widget->isVisible() || !widget->isModal())
            continue;
        // A dialog whose parent is a page climbs through the container to this window and is
        // ended; one that belongs to another window climbs to null and is left alone.
        QWidget* owner = widget->parentWidget();
        while (owner && owner != this)
            owner = owner->parentWidget();
        if (!owner)
            continue;
        // A progress dialog stops its task as its own cancel does; it ends once the task has. Any other dialog
        // ends at once, without the question its own reject() may ask.
        if (qobject_cast<ProgressDialog*>(widget))
            widget->close();
        else if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->QDialog::done(QDialog::Rejected);
        else
            widget->close();
    }
}

void InstanceWindow::closeEvent(QCloseEvent* event)
{
    // A further close event is accepted without asking the pages, storing the layout or emitting
    // again.
    if (m_closed) {
        event->accept();
        return;
    }
    // A page that refuses keeps the window open, with nothing stored or emitted.
    if (!m_doNotSave && !m_container->prepareToClose()) {
        event->ignore();
        return;
    }
    // Asks the hold rather than m_instance, because this close may follow the instance's
    // destruction; on null the stored layout stays as it was.
    if (BaseInstance* instance = m_hold.get()) {
        SettingsObject* settings = instance->globalSettings();
        settings->set("ConsoleWindowState", QString::fromUtf8(saveState().toBase64()));
        settings->set("ConsoleWindowGeometry", QString::fromUtf8(saveGeometry().toBase64()));
    }
    // Set before the signal, so a listener that closes the window again meets the early return
    // above.
    m_closed = true;
    emit isClosing();
    event->accept();
    // A page's question or progress dialog may run a loop of its own with the page's code waiting below it.
    Retirement::retire(this);
}

bool InstanceWindow::saveAll()
{
    return m_container->saveAll();
}

bool InstanceWindow::selectPage(QString pageId)
{
    return m_container->selectPage(pageId);
}

BasePage* InstanceWindow::selectedPage() const
{
    return m_container->selectedPage();
}

void InstanceWindow::refreshContainer()
{
    m_container->refreshContainer();
}

bool InstanceWindow::requestClose()
{
    // False means that a page refused and no close was attempted.
    if (!m_container->prepareToClose())
        return false;
    close();
    return true;
}
