#pragma once

#include <QMap>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QSet>
#include <QWriteLocker>

// A map shared between threads behind one read-write lock. A stale value is still served; stale only
// means it is to be made again.
template <typename K, typename V>
class RWStorage
{
public:
    void add(K key, V value)
    {
        QWriteLocker locker(&m_lock);
        m_staleEntries.remove(key);
        m_values.insert(std::move(key), std::move(value));
    }

    bool get(K key, V& value) const
    {
        QReadLocker locker(&m_lock);
        const auto found = m_values.constFind(key);
        if (found == m_values.cend())
            return false;
        value = found.value();
        return true;
    }

    V get(K key) const
    {
        QReadLocker locker(&m_lock);
        return m_values.value(key);
    }

    bool stale(K key) const
    {
        QReadLocker locker(&m_lock);
        return !m_values.contains(key) || m_staleEntries.contains(key);
    }

    void setStale(K key)
    {
        QWriteLocker locker(&m_lock);
        if (m_values.contains(key))
            m_staleEntries.insert(std::move(key));
    }

private:
    mutable QReadWriteLock m_lock;
    QMap<K, V> m_values;
    QSet<K> m_staleEntries;
};
