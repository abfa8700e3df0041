#pragma once

#include <QMutex>
#include <QStringList>

#include "tasks/DurableWrites.h"

// Puts the durable writer's folder syncs in a list instead of on disk, and the writer's own back when it goes, once
// every write ended (a write still landing would call into a recorder gone).
class RecordedFolderSyncs final
{
public:
    RecordedFolderSyncs()
    {
        DurableWrites::setFolderSync([this](const QString& folder) {
            const QMutexLocker locked(&m_lock);
            m_folders << folder;
            return true;
        });
    }
    ~RecordedFolderSyncs()
    {
        DurableWrites::waitForAll(10000);
        DurableWrites::setFolderSync({});
    }
    Q_DISABLE_COPY_MOVE(RecordedFolderSyncs)

    QStringList folders() const
    {
        const QMutexLocker locked(&m_lock);
        return m_folders;
    }

private:
    mutable QMutex m_lock;
    QStringList m_folders;
};
