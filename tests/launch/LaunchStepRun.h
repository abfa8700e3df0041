#pragma once

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <utility>

#include "instances/BaseInstance.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"

// A step that looks at the launch while it stands at the step's place (files that live only while the launch
// runs), then passes.
class LaunchProbe final : public LaunchStep
{
public:
    LaunchProbe(LaunchTask* parent, std::function<void()> look) : LaunchStep(parent), m_look(std::move(look)) {}

protected:
    void executeTask() override
    {
        m_look();
        emitSucceeded();
    }

private:
    std::function<void()> m_look;
};

// One launch task of an instance holding the steps a test adds; runs them to the end (bounded) and reads
// back the launch's log as a user sees it, censored and with each line's level.
class LaunchStepRun
{
public:
    explicit LaunchStepRun(BaseInstance* instance, const LaunchHost* host = nullptr)
        : task(LaunchTask::create(instance, host))
    {
        // A wrapped task waits for the go, which the launch controller gives; here it comes at once.
        QObject::connect(task.get(), &LaunchTask::requestProgress, task.get(), &LaunchTask::proceed,
                         Qt::QueuedConnection);
    }

    template <typename Step, typename... Args>
    shared_qobject_ptr<Step> add(Args&&... args)
    {
        auto step = makeShared<Step>(task.get(), std::forward<Args>(args)...);
        task->appendStep(step);
        return step;
    }

    // False when the launch did not end in time.
    bool run(int timeoutMs = 30000)
    {
        QSignalSpy finished(task.get(), &Task::finished);
        task->start();
        return !finished.isEmpty() || finished.wait(timeoutMs);
    }

    QStringList lines() const { return linesAt(MessageLevel::Unrecognised, true); }
    QStringList linesAt(MessageLevel level, bool anyLevel = false) const
    {
        QStringList result;
        const auto model = task->getLogModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (anyLevel || model->data(index, LogModel::LevelRole).toInt() == int(level))
                result.append(model->data(index, Qt::DisplayRole).toString());
        }
        return result;
    }
    QString text() const { return lines().join('\n'); }
    // The log, for failure messages.
    QByteArray report() const { return (task->failReason() + "\n--- log:\n" + text()).toUtf8(); }

    shared_qobject_ptr<LaunchTask> task;
};
