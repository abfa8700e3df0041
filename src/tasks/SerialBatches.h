#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "tasks/SerialPoolQueue.h"

// Work on what keeps arriving (a game's output), off the main thread and in the order it came: one run at a time
// on a serial pool queue, and what comes while one runs waits as one batch behind it, so a flood costs one run
// per batch, not one per arrival. Each run's result is handed back here in order, unless the receiver, which
// holds this, went meanwhile.
template <typename Item, typename Result>
class SerialBatches final
{
public:
    // On a pool thread, one batch at a time: what it shares with the main thread is its alone while it runs.
    using Work = std::function<Result(const QList<Item>&)>;
    using Landed = std::function<void(Result)>;
    // Folds `next` into `last`, the waiting batch's last item, when the two can be worked on as one.
    using Merge = std::function<bool(Item& last, Item& next)>;

    SerialBatches(QObject* receiver, const QString& name, Work work, Landed landed, Merge merge = {})
        : m_receiver(receiver)
        , m_queue(name)
        , m_work(std::move(work))
        , m_landed(std::move(landed))
        , m_merge(std::move(merge))
    {}
    Q_DISABLE_COPY_MOVE(SerialBatches)

    void add(Item item)
    {
        if (!m_running) {
            start({std::move(item)});
            return;
        }
        if (m_merge && !m_waiting.isEmpty() && m_merge(m_waiting.last(), item))
            return;
        m_waiting.append(std::move(item));
    }

    // Runs `end` here once everything given has landed, what is given meanwhile included; at once when nothing
    // is being worked on, when what the work shares is this thread's.
    void afterLanded(std::function<void()> end)
    {
        if (m_running)
            m_ends.append(std::move(end));
        else
            end();
    }

private:
    void start(QList<Item> batch)
    {
        m_running = true;
        auto result = std::make_shared<std::optional<Result>>();
        m_queue.run(
            m_receiver,
            [work = m_work, batch = std::move(batch), result] {
                result->emplace(work(batch));
                return true;
            },
            [this, result](bool) { land(std::move(**result)); });
    }

    void land(Result result)
    {
        m_running = false;
        // The next batch starts before this one's result is heard, so what its hearers add waits behind it.
        if (!m_waiting.isEmpty())
            start(std::exchange(m_waiting, {}));
        const QPointer<QObject> receiver = m_receiver;
        m_landed(std::move(result));
        // A hearer may have ended the receiver, and this with it.
        while (receiver && !m_running && !m_ends.isEmpty()) {
            const std::function<void()> end = m_ends.takeFirst();
            end();
        }
    }

    QObject* m_receiver;
    SerialPoolQueue m_queue;
    Work m_work;
    Landed m_landed;
    Merge m_merge;
    bool m_running = false;
    QList<Item> m_waiting;
    QList<std::function<void()>> m_ends;
};
