#include "Retirement.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace {
int g_mainLoopLevel = 0;
}  // namespace

Retirement::Retirement() = default;

Retirement& Retirement::queue()
{
    // Lives as long as the process: retirees left at the end go with their owners.
    static auto* const instance = new Retirement();
    return *instance;
}

void Retirement::mainLoopStarts()
{
    g_mainLoopLevel = QThread::currentThread()->loopLevel() + 1;
}

void Retirement::mainLoopEnded()
{
    g_mainLoopLevel = 0;
}

int Retirement::mainLoopLevel()
{
    return g_mainLoopLevel;
}

bool Retirement::atMainLoop()
{
    return QThread::currentThread()->loopLevel() <= g_mainLoopLevel;
}

void Retirement::retire(QObject* object, HeldCheck held)
{
    if (!object)
        return;
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    queue().add(object, std::move(held));
}

int Retirement::pending()
{
    Retirement& q = queue();
    return int(std::count_if(q.m_retirees.begin(), q.m_retirees.end(),
                             [](const Retiree& retiree) { return !retiree.object.isNull(); }));
}

void Retirement::add(QObject* object, HeldCheck held)
{
    const bool known = std::any_of(m_retirees.begin(), m_retirees.end(),
                                   [object](const Retiree& retiree) { return retiree.object == object; });
    if (!known)
        m_retirees.push_back({object, std::move(held)});
    // Whoever retires it is still on the stack: the deletion waits for the loop's next turn.
    follow(true);
}

void Retirement::turn()
{
    // The loop wakes or is about to wait: at the main loop's level nothing nested runs. The deletions are
    // asked for from a queued call, since a deferred delete asked for here, outside any event, would wait for
    // the main loop itself to return.
    if (!atMainLoop() || m_releaseQueued)
        return;
    // Posting while every retiree is still held would wake the loop for nothing, turn after turn.
    const bool releasable = std::any_of(m_retirees.begin(), m_retirees.end(), [](const Retiree& retiree) {
        return !retiree.object || !retiree.held || !retiree.held();
    });
    if (!releasable)
        return;
    m_releaseQueued = true;
    QMetaObject::invokeMethod(this, &Retirement::release, Qt::QueuedConnection);
}

void Retirement::release()
{
    m_releaseQueued = false;
    // A question may have opened between the turn and this call; the next turn at the main level asks again.
    if (!atMainLoop())
        return;
    // Asked for inside an event at the main loop's level, each deferred delete is carried out by that loop
    // and by no loop nested in it later.
    std::erase_if(m_retirees, [](const Retiree& retiree) {
        if (!retiree.object)
            return true;
        if (retiree.held && retiree.held())
            return false;
        retiree.object->deleteLater();
        return true;
    });
    follow(!m_retirees.empty());
}

void Retirement::follow(bool on)
{
    if (on == m_following)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher)
        return;
    m_following = on;
    // Every loop tells its dispatcher when it wakes and before it waits: the first such turn at the main
    // loop's level is the first moment nothing nested runs.
    if (on) {
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &Retirement::turn);
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Retirement::turn);
    } else {
        disconnect(dispatcher, nullptr, this, nullptr);
    }
}
