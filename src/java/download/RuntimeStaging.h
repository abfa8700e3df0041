#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

#include "tasks/SerialPoolQueue.h"

class QObject;

namespace Java {
// One path component of letters, digits and ._+-, and neither "." nor "..".
bool isSafeRuntimeName(const QString& name);

// The queue every change of the managed runtimes' folder goes through: staging, laying out, installing and
// removing a runtime happen in the order they were asked for, never on the GUI thread.
SerialPoolQueue& runtimeChanges();

// How a step on the runtimes' queue ended: stopped before it was done, or failed with a text, or done.
struct RuntimeStepEnd
{
    bool stopped = false;
    QString error;
};

// A new folder beside a runtime's target that takes the target's place only once everything is in it, so a
// failed or stopped download never leaves a half runtime behind nor removes the one already installed. Every
// step runs on runtimeChanges(); its end comes back on the receiver's thread unless the receiver is gone by then.
// The receiver is the staging's owner.
class RuntimeStaging
{
public:
    using Step = std::function<RuntimeStepEnd(const std::stop_token& stop)>;
    using StepDone = std::function<void(const RuntimeStepEnd& end)>;

    explicit RuntimeStaging(QString finalPath);
    // Stops the steps still queued and discards the staging folder unless it was committed.
    ~RuntimeStaging();
    RuntimeStaging(const RuntimeStaging&) = delete;
    RuntimeStaging& operator=(const RuntimeStaging&) = delete;

    // Creates the staging folder (and the Java folder when missing).
    void prepare(QObject* receiver, StepDone done);
    // The staging folder, once prepare() has ended.
    QString path() const { return m_path; }
    // Runs `step` after every change asked before; a step asked after stop() does not run and ends stopped.
    void run(QObject* receiver, Step step, StepDone done);
    // Moves the staging folder onto the target, replacing an older runtime there, and removes the older one.
    // Ends stopped, with nothing moved, when stop() came before the first move.
    void commit(QObject* receiver, StepDone done);
    // Steps asked or running look at this between their parts; a commit that has begun moving finishes.
    void stop();
    // Removes the staging folder unless it was committed.
    void discard();
    // Runs `then` on the receiver's thread once every change asked so far is made, the removals included.
    void whenDone(QObject* receiver, std::function<void()> then);

private:
    // What only the queue's changes touch, one after another.
    struct Disk
    {
        QString path;
    };

    const QString m_finalPath;
    QString m_path;
    std::shared_ptr<Disk> m_disk = std::make_shared<Disk>();
    std::stop_source m_stop;
};
}  // namespace Java
