#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

// Runs disk changes on the work pool one after another, in the order they were asked for, so that a removal asked
// after a copy never overtakes it. Each change's `then` runs afterwards on the main thread, unless its
// receiver (an object of the main thread) is gone by then. The changes outlive the queue: one that was asked
// for is made even when its owner closes meanwhile, and the pool thread takes the next one itself, so the
// changes still queued when the event loop ends are made too.
class SerialPoolQueue final
{
public:
    using Work = std::function<bool()>;
    using Then = std::function<void(bool done)>;

    // A place in the line kept for writes made outside the queue (a task's own pool run into the folder): the
    // changes asked after it wait until the place is let go, by letGo() or when its last copy goes, so a
    // removal of the folder never runs beside a run that still adds files, even one whose task went.
    class Hold
    {
    public:
        Hold() = default;
        void letGo();

    private:
        friend class SerialPoolQueue;
        struct Token;
        std::shared_ptr<Token> m_token;
    };

    SerialPoolQueue();
    // `name` says in the log what the queue changes, when the end of the process leaves some of it undone.
    explicit SerialPoolQueue(const QString& name);
    // The queue of the changes in one folder, shared by every owner that asks for it while another holds it, so
    // that the changes of different owners land in the order asked (a launch's folder step after a save asked
    // for before it).
    static SerialPoolQueue ofFolder(const QString& folder);
    void run(QObject* receiver, Work work, Then then = {});
    // Keeps the next place in the line; take it on the thread that asks for the changes, before the writes start.
    Hold hold();

    // Waits until every change asked for so far, of every queue, has been made, at most `timeoutMs`; false when
    // some are still waiting or running. For the end of the process.
    static bool waitForAll(int timeoutMs);
    // The queues with changes still waiting or running, each with how many.
    static QStringList unfinished();
    // How many changes were asked for since the start, so a wait can tell whether the ends it let run asked for
    // more.
    static quint64 changesAsked();

private:
    struct State;
    struct HeldPlace;
    explicit SerialPoolQueue(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // Takes the changes on a pool thread until none wait.
    static void drain(const std::shared_ptr<State>& state);
    // Lets the line go past a kept place; again for the same place does nothing.
    static void letGo(const std::shared_ptr<State>& state, const std::shared_ptr<HeldPlace>& place);

    std::shared_ptr<State> m_state;
};
