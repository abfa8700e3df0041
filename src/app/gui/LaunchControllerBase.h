#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "accounts/LaunchMode.h"
#include "instances/BaseInstance.h"
#include "instances/InstanceHold.h"
#include "tasks/Task.h"
#include "util/SharedQObjectPtr.h"

class BaseProfilerFactory;
class MinecraftAccount;
struct MinecraftTarget;

// One launch of one instance as the application drives it: the launch pipeline's controller gets its
// inputs before it is started and reports its end through Task::finished.
class LaunchControllerBase : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchControllerBase)
public:
    LaunchControllerBase() = default;
    ~LaunchControllerBase() override = default;

    // The controller holds the instance until it goes, so an instance whose folder went outlives the launch's end.
    void setInstance(BaseInstance* instance)
    {
        m_instance = instance;
        m_hold.reset(instance);
    }
    BaseInstance* instance() const { return m_instance; }
    void setLaunchMode(LaunchMode mode) { m_mode = mode; }
    void setProfiler(std::shared_ptr<BaseProfilerFactory> profiler) { m_profiler = std::move(profiler); }
    void setTarget(std::shared_ptr<MinecraftTarget> target) { m_target = std::move(target); }
    void setAccountToUse(shared_qobject_ptr<MinecraftAccount> account) { m_account = std::move(account); }
    void setOfflineName(const QString& name) { m_offlineName = name; }
    // Dialogs of the launch (account choice, player name, kill question) open over this widget.
    void setParentWidget(QWidget* widget) { m_parentWidget = widget; }
    QWidget* parentWidget() const { return m_parentWidget; }
    // Once the launch task runs, its log tells how the launch went; before, only the fail reason does.
    bool launchTaskStarted() const { return m_launchTaskStarted; }
    // Once the game process runs, its own output explains its end; before, the player needs the reason.
    bool gameStarted() const { return m_gameStarted; }

protected:
    // The questions before the launch wait; a launch of an instance that went meanwhile stops.
    QPointer<BaseInstance> m_instance;
    InstanceHold m_hold;
    LaunchMode m_mode = LaunchMode::Normal;
    std::shared_ptr<BaseProfilerFactory> m_profiler;
    std::shared_ptr<MinecraftTarget> m_target;
    shared_qobject_ptr<MinecraftAccount> m_account;
    QString m_offlineName;
    QPointer<QWidget> m_parentWidget;
    bool m_launchTaskStarted = false;
    bool m_gameStarted = false;
};
