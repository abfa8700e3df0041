/*
 * Counts how often each prefix is added, so two overlapping saves under one prefix do not
 * unregister each other.
 */
#include "SavePathRegistry.h"

void SavePathRegistry::addQSavePath(const QString& prefix)
{
    QMutexLocker locker(&m_mutex);
    m_counts[prefix] += 1;
}

void SavePathRegistry::removeQSavePath(const QString& prefix)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_counts.find(prefix);
    if (it == m_counts.end())
        return;
    // Two adds make 2; the first removal leaves 1, the second erases the key.
    if (it.value() > 1)
        it.value() -= 1;
    else
        m_counts.erase(it);
}

bool SavePathRegistry::checkQSavePath(const QString& path) const
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        if (it.value() > 0 && path.startsWith(it.key()))
            return true;
    }
    return false;
}
