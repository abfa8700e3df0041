#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "app/gui/LaunchControllerBase.h"

class BaseInstance;
class InstanceWindow;

// Keeps the process alive while it has a reason to: counts the launcher's top-level windows and its
// running games, starts and stops games through one launch controller per instance, and asks for the
// exit when the last window closes with no game running, or the last game ends with no window open.
// GUI thread only. No lock is held anywhere here: window saves and kill questions open modal dialogs,
// during which any of these operations may run again.
class LifetimeTracker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifetimeTracker)
public:
    // Null: this build starts no game and says so instead of pretending.
    using ControllerMaker = std::function<std::unique_ptr<LaunchControllerBase>()>;
    using InstanceWindowMaker = std::function<InstanceWindow*(BaseInstance* instance)>;
    using ExitFunction = std::function<void(int exitCode)>;
    using ProfilerMap = QMap<QString, std::shared_ptr<BaseProfilerFactory>>;

    LifetimeTracker(ControllerMaker makeController,
                    InstanceWindowMaker makeInstanceWindow,
                    ExitFunction exit,
                    QObject* parent = nullptr);
    ~LifetimeTracker() override;

    bool launch(BaseInstance* instance,
                LaunchMode mode,
                std::shared_ptr<MinecraftTarget> targetToJoin,
                shared_qobject_ptr<MinecraftAccount> accountToUse,
                const QString& offlineName);
    // Why the last refused launch was refused, for the user.
    QString lastRefusal() const { return m_lastRefusal; }
    bool kill(BaseInstance* instance);
    // Null for a null instance.
    InstanceWindow* showInstanceWindow(BaseInstance* instance, const QString& page);

    // Counts a main or log window until it emits isClosing(). The main window parents launch dialogs of
    // instances without a window of their own.
    template <typename Window>
    void trackWindow(Window* window, bool isMainWindow)
    {
        ++m_openWindows;
        if (isMainWindow)
            m_mainWindow = window;
        connect(window, &Window::isClosing, this,
                [this, window, isMainWindow] { trackedWindowClosed(window, isMainWindow); });
    }
    QWidget* mainWindow() const { return m_mainWindow; }

    void setProfilers(ProfilerMap profilers) { m_profilers = std::move(profilers); }

    void addRunningInstance();
    void subRunningInstance();
    bool updatesAreAllowed() const { return m_runningInstances == 0; }
    void updateIsRunning(bool running) { m_updateRunning = running; }
    bool shouldExitNow() const { return m_openWindows == 0 && m_runningInstances == 0; }
    qint64 openWindows() const { return m_openWindows; }
    qint64 runningInstances() const { return m_runningInstances; }
    // The controller of the instance's launch that has not finished yet, or null.
    LaunchControllerBase* controllerOf(const QString& instanceId) const;
    InstanceWindow* windowOf(const QString& instanceId) const;

Q_SIGNALS:
    void updateAllowedChanged(bool allowed);
    // A tracked window is gone; whoever keeps a pointer to it forgets it.
    void windowClosed(QObject* window);
    // A launch failed before its game ran: the player is told why, whatever the console shows.
    void launchFailed(BaseInstance* instance, const QString& reason);
    // The last running game ended with no window open; the exit follows.
    void lastGameFinished(bool succeeded);

private Q_SLOTS:
    void controllerFinished();

private:
    struct InstanceEntry
    {
        QPointer<InstanceWindow> window;
        std::unique_ptr<LaunchControllerBase> controller;
    };

    void trackedWindowClosed(QObject* window, bool isMainWindow);
    bool refuse(const QString& reason);
    void instanceWindowClosed(const QString& instanceId);

    ControllerMaker m_makeController;
    InstanceWindowMaker m_makeInstanceWindow;
    ExitFunction m_exit;
    ProfilerMap m_profilers;
    // Entries stay from first use to the end, so references into the map stay valid.
    std::map<QString, InstanceEntry> m_instanceEntries;
    // A closed window goes once its pages' waits have returned.
    QList<QPointer<InstanceWindow>> m_closedWindows;
    qint64 m_openWindows = 0;
    qint64 m_runningInstances = 0;
    bool m_updateRunning = false;
    QPointer<QWidget> m_mainWindow;
    QString m_lastRefusal;
};
