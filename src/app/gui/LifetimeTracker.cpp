/*
 * Decides when the process may end by keeping two counts, open windows and running games, and
 * asking for the exit when a closed window or a finished launch leaves both at zero. launch()
 * makes a controller, stores it in the instance's map entry and starts it from the event loop;
 * controllerFinished() takes it out again and lowers the count. Window and controller share that
 * entry, so opening or closing the window also moves the parent of the controller's dialogs.
 * Dialogs can re-enter these methods, so launch() looks at the entry again after a save.
 */
#include "LifetimeTracker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <algorithm>

#include "instances/BaseInstance.h"
#include "tasks/Retirement.h"
#include "ui/instance/InstanceWindow.h"

LifetimeTracker::LifetimeTracker(ControllerMaker makeController,
                                 InstanceWindowMaker makeInstanceWindow,
                                 ExitFunction exit,
                                 QObject* parent)
    : QObject(parent)
    , m_makeController(std::move(makeController))
    , m_makeInstanceWindow(std::move(makeInstanceWindow))
    , m_exit(std::move(exit))
{}

// A QPointer turns null once its window has been deleted elsewhere, so each delete here either
// frees a live window or does nothing.
LifetimeTracker::~LifetimeTracker()
{
    // Windows still open at the end, or closed with their deletion still to come, would outlive the instances
    // they show.
    for (auto& [id, entry] : m_instanceEntries)
        delete entry.window.data();
    for (const QPointer<InstanceWindow>& window : std::as_const(m_closedWindows))
        delete window.data();
}

// True does not have to mean a new game: an instance that cannot launch but is running or can be
// edited gets its window shown instead, as does one whose launch is under way. False leaves the
// reason in m_lastRefusal.
bool LifetimeTracker::launch(BaseInstance* instance,
                             LaunchMode mode,
                             std::shared_ptr<MinecraftTarget> targetToJoin,
                             shared_qobject_ptr<MinecraftAccount> accountToUse,
                             const QString& offlineName)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_updateRunning) {
        qDebug() << "Cannot launch instances while an update is running. Please try again when updates are "
                    "completed.";
        m_lastRefusal = tr("an update is running");
        return false;
    }
    // Its folder went: there is nothing left to launch or to show.
    if (instance->currentStatus() == BaseInstance::Gone)
        return refuse(tr("its folder is gone"));
    if (!instance->canLaunch()) {
        if (instance->isRunning()) {
            showInstanceWindow(instance, "console");
            return true;
        }
        if (instance->canEdit()) {
            showInstanceWindow(instance, "");
            return true;
        }
        return refuse(instance->getStatusbarDescription());
    }

    const QString id = instance->id();
    InstanceEntry& entry = m_instanceEntries[id];
    // A launch still on its way (waiting for an account or a player name) is brought forward, never
    // replaced: its controller's code may still be running.
    if (entry.controller) {
        showInstanceWindow(instance, "console");
        return true;
    }
    if (!m_makeController)
        return refuse(tr("this launcher build cannot start games yet"));
    if (entry.window && !entry.window->saveAll())
        return refuse(tr("a page of its window could not save its changes"));
    // Saving may have asked the user something; a launch made meanwhile wins.
    if (entry.controller) {
        showInstanceWindow(instance, "console");
        return true;
    }

    std::unique_ptr<LaunchControllerBase> controller = m_makeController();
    controller->setInstance(instance);
    controller->setLaunchMode(mode);
    // A profiler name that is not in the map gives a null factory.
    controller->setProfiler(m_profilers.value(instance->settings()->get("Profiler").toString()));
    controller->setTarget(std::move(targetToJoin));
    controller->setAccountToUse(std::move(accountToUse));
    controller->setOfflineName(offlineName);
    controller->setParentWidget(entry.window ? static_cast<QWidget*>(entry.window.data()) : m_mainWindow.data());
    connect(controller.get(), &Task::finished, this, &LifetimeTracker::controllerFinished);
    LaunchControllerBase* started = controller.get();
    entry.controller = std::move(controller);
    addRunningInstance();
    // Queued, so the task starts only after launch() has returned. The connection, the map entry
    // and the running count are then in place, even for a task that finishes at once.
    QMetaObject::invokeMethod(started, &Task::start, Qt::QueuedConnection);
    return true;
}

// The result is false in every case, so a caller can record the reason and leave in one return
// statement.
bool LifetimeTracker::refuse(const QString& reason)
{
    m_lastRefusal = reason;
    qWarning().noquote() << "The launch was refused:" << reason;
    return false;
}

void LifetimeTracker::controllerFinished()
{
    auto* controller = qobject_cast<LaunchControllerBase*>(sender());
    if (!controller)
        return;
    // Matched by address. A controller that no entry holds any more is ignored, so its launch is
    // not subtracted from the count a second time.
    auto it = std::find_if(m_instanceEntries.begin(), m_instanceEntries.end(),
                           [controller](const auto& entry) { return entry.second.controller.get() == controller; });
    if (it == m_instanceEntries.end())
        return;
    InstanceEntry& entry = it->second;
    const bool succeeded = controller->wasSuccessful();
    BaseInstance* instance = controller->instance();
    // The close is queued, so this window still counts as open in the exit check below. When its
    // isClosing() arrives, instanceWindowClosed() makes the check again.
    if (succeeded && entry.window && instance && instance->settings()->get("AutoCloseConsole").toBool())
        QMetaObject::invokeMethod(entry.window.data(), &QWidget::close, Qt::QueuedConnection);

    // Said before the exit check: whoever shows the reason opens a window, which keeps the launcher.
    if (instance && !succeeded && !controller->wasAborted() && !controller->gameStarted())
        emit launchFailed(instance, controller->failReason());

    // The controller is still inside its finished() emission, perhaps under a question of its own: it goes
    // once the loop is back at the main level.
    Retirement::retire(entry.controller.release());
    // release() has emptied the entry, so launch() no longer sees a launch under way for this
    // instance.
    subRunningInstance();
    if (shouldExitNow()) {
        emit lastGameFinished(succeeded);
        m_exit(succeeded ? 0 : 1);
    }
}

// Passes the request to the launch's controller and returns what its abort() answers. A running
// instance without a controller here gives true with nothing aborted.
bool LifetimeTracker::kill(BaseInstance* instance)
{
    if (!instance->isRunning()) {
        qWarning() << "Attempted to kill instance" << instance->id() << ", which isn't running.";
        return false;
    }
    // Aborting may ask "Kill Minecraft?"; the entry is not touched after that.
    QPointer<LaunchControllerBase> controller = m_instanceEntries[instance->id()].controller.get();
    return controller ? controller->abort() : true;
}

// An instance has at most one window in its entry: the first call makes and connects it, later
// calls restore and raise it. An empty `page` leaves the shown page alone.
InstanceWindow* LifetimeTracker::showInstanceWindow(BaseInstance* instance, const QString& page)
{
    // A window over an instance whose folder went would show what is no longer there.
    if (!instance || instance->currentStatus() == BaseInstance::Gone)
        return nullptr;
    const QString id = instance->id();
    InstanceEntry& entry = m_instanceEntries[id];
    if (!entry.window) {
        InstanceWindow* window = m_makeInstanceWindow(instance);
        entry.window = window;
        ++m_openWindows;
        // The id is captured instead of the instance, so the handler needs nothing but the map
        // entry when the window closes.
        connect(window, &InstanceWindow::isClosing, this, [this, id] { instanceWindowClosed(id); });
        window->setProfilers(m_profilers);
        connect(window, &InstanceWindow::launchRequested, this,
                [this](BaseInstance* target, LaunchMode mode) { launch(target, mode, nullptr, nullptr, QString()); });
        connect(window, &InstanceWindow::killRequested, this, [this](BaseInstance* target) { kill(target); });
    } else {
        if (entry.window->isMinimized())
            entry.window->showNormal();
        entry.window->raise();
        entry.window->activateWindow();
    }
    InstanceWindow* window = entry.window;
    if (!page.isEmpty())
        window->selectPage(page);
    if (entry.controller)
        entry.controller->setParentWidget(window);
    return window;
}

// Only the first start and the last end emit a signal: counting 0, 1, 2, 1, 0 sends false at the
// first step and true at the last, and nothing in between.
void LifetimeTracker::addRunningInstance()
{
    ++m_runningInstances;
    if (m_runningInstances == 1)
        emit updateAllowedChanged(false);
}

// Each call must match an earlier addRunningInstance(). A surplus one is logged and dropped,
// because shouldExitNow() and updatesAreAllowed() test for exactly zero and a negative count would
// block both.
void LifetimeTracker::subRunningInstance()
{
    if (m_runningInstances == 0) {
        qCritical() << "Something went really wrong and we now have less than 0 running instances... WTF";
        return;
    }
    --m_runningInstances;
    if (m_runningInstances == 0)
        emit updateAllowedChanged(true);
}

// Uses find(), since operator[] would add an empty entry for an unknown id.
LaunchControllerBase* LifetimeTracker::controllerOf(const QString& instanceId) const
{
    auto it = m_instanceEntries.find(instanceId);
    return it == m_instanceEntries.end() ? nullptr : it->second.controller.get();
}

InstanceWindow* LifetimeTracker::windowOf(const QString& instanceId) const
{
    auto it = m_instanceEntries.find(instanceId);
    return it == m_instanceEntries.end() ? nullptr : it->second.window.data();
}

void LifetimeTracker::instanceWindowClosed(const QString& instanceId)
{
    --m_openWindows;
    InstanceEntry& entry = m_instanceEntries[instanceId];
    // Sent while the closing window is still inside its own signal, so the pointer that listeners
    // compare is still valid.
    emit windowClosed(entry.window.data());
    // Windows deleted since the last closing have left null pointers behind; dropping them keeps
    // the list from growing.
    m_closedWindows.removeAll(nullptr);
    m_closedWindows.append(entry.window);
    entry.window = nullptr;
    if (entry.controller)
        entry.controller->setParentWidget(m_mainWindow);
    if (shouldExitNow())
        m_exit(0);
}

// Main and log windows have no map entry, so the count and the main window pointer are all there
// is to update. The pointer is cleared first: listeners of windowClosed() already get null from
// mainWindow().
void LifetimeTracker::trackedWindowClosed(QObject* window, bool isMainWindow)
{
    --m_openWindows;
    if (isMainWindow)
        m_mainWindow = nullptr;
    emit windowClosed(window);
    if (shouldExitNow())
        m_exit(0);
}
