#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

// Where a file went through a rename made on a folder's queue, for the changes queued after it, which still
// hold the old path: written by the rename and read by them, each on a pool thread.
class RenamedPath final
{
public:
    void set(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        m_path = path;
    }
    // Empty while no rename landed.
    QString get() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_path;
    }

private:
    mutable QMutex m_mutex;
    QString m_path;
};
