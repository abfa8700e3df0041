#include "tasks/ChildSlot.h"

#include <utility>

Task::ChildSlot::ChildSlot(Task* owner) : m_owner(owner), m_ownerTask(owner) {}

Task::ChildSlot::ChildSlot(QObject* owner) : m_owner(owner), m_ownerTask(nullptr) {}

Task::ChildSlot::~ChildSlot()
{
    clear();
}

void Task::ChildSlot::set(Task::Ptr child, Forward forward)
{
    if (child == m_child)
        return;
    if (running())
        clear();
    m_child = std::move(child);
    if (m_child && m_ownerTask && forward == Forward::Reports)
        m_ownerTask->propagateFromOther(m_child.get());
}

bool Task::ChildSlot::running() const
{
    return m_child && m_child->isRunning();
}

Task::Ptr Task::ChildSlot::take()
{
    return std::exchange(m_child, nullptr);
}

void Task::ChildSlot::clear()
{
    abort();
}

bool Task::ChildSlot::abort()
{
    // Let go first: whoever hears of the child's end may already set the next one.
    const Task::Ptr child = take();
    if (!child)
        return true;
    QObject::disconnect(child.get(), nullptr, m_owner, nullptr);
    return child->isRunning() ? child->abort() : true;
}

std::optional<bool> Task::ChildSlot::abortAndAwaitEnd()
{
    if (!m_child)
        return std::nullopt;
    // Held across the call: the child's end may set the next child or let the owner go.
    const Task::Ptr child = m_child;
    return child->abort();
}
