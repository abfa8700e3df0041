#pragma once

#include <QSharedPointer>
#include <cstdint>

// An object whose use by running games is counted.
class Usable
{
public:
    virtual ~Usable() = default;

protected:
    virtual void decrementUses() { --m_useCount; }
    virtual void incrementUses() { ++m_useCount; }

    std::uint64_t m_useCount = 0;

    friend class UseLock;
};

// Holds one use of an object for as long as it lives.
class UseLock final
{
public:
    explicit UseLock(QSharedPointer<Usable> usable) : m_usable(std::move(usable)) { m_usable->incrementUses(); }
    ~UseLock() { m_usable->decrementUses(); }
    UseLock(const UseLock&) = delete;
    UseLock& operator=(const UseLock&) = delete;

private:
    QSharedPointer<Usable> m_usable;
};
