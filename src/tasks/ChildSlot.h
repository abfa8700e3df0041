#pragma once

#include <optional>

#include "tasks/Task.h"

// The child task an owner runs now, held so that it never outlives its use: letting go of a child (clear(),
// abort(), or the slot's end with its owner) first cuts every connection from the child to the owner, so
// nothing the child still reports reaches the owner, and then aborts the child if it is running.
// A member of the owner, used on the owner's thread only. The owner calls abort() from its own abort().
class Task::ChildSlot
{
public:
    // What set() connects from the child to the owner.
    enum class Forward {
        // Status, details, progress and step records, now and from then on (Task::propagateFromOther).
        Reports,
        // Nothing: the owner connects what it needs itself.
        Nothing,
    };

    explicit ChildSlot(Task* owner);
    // An owner that is no task: set() forwards nothing to it.
    explicit ChildSlot(QObject* owner);
    ~ChildSlot();
    ChildSlot(const ChildSlot&) = delete;
    ChildSlot& operator=(const ChildSlot&) = delete;

    // Holds `child`. The one held before is let go as clear() lets it go while it runs; one that has ended keeps
    // its connections, so that the rest of its end (finished() after succeeded()) still arrives when the next
    // child is set from its end. Holding the one held changes nothing.
    void set(Task::Ptr child, Forward forward = Forward::Reports);
    Task* get() const { return m_child.get(); }
    // Whether a child is held and running.
    bool running() const;

    // Hands the child over as it is, connected and running or not, and holds none.
    Task::Ptr take();
    // Lets the child go: disconnected from the owner, and aborted if it is running.
    void clear();
    // clear(), answering whether the child stopped: what its abort() answered, or true when none ran.
    bool abort();
    // For an owner that ends when its child's end reaches it: asks the held child to stop and keeps it held
    // and connected. Answers what its abort() answered, or nothing when no child is held.
    std::optional<bool> abortAndAwaitEnd();

private:
    QObject* const m_owner;
    Task* const m_ownerTask;
    Task::Ptr m_child;
};
