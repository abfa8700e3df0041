#pragma once

#include <QString>

#include "meta/BaseEntity.h"
#include "net/MetaEntry.h"
#include "net/Mode.h"
#include "tasks/ChildSlot.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

namespace Meta {
class Context;

// Loads one metadata entity: its local copy first (read, hashed and parsed on the thread pool, merged on
// this thread), then, when the mode and the entity's state call for it, the server's file through the
// download cache, which keeps the body only when it hashes; the body is parsed on the pool too, and one
// that does not parse is dropped from the cache before the task fails.
class BaseEntityLoadTask : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BaseEntityLoadTask)
public:
    BaseEntityLoadTask(BaseEntity* entity, Net::Mode mode, bool forceReload);
    ~BaseEntityLoadTask() override;

    bool canAbort() const override;
    // The entity is going away: stop using it.
    void forgetEntity();

    // A file's object read on the pool, ready to merge; or why it could not be read.
    struct Reading
    {
        BaseEntity::Applier apply;
        QString error;
    };

    // What the thread pool learnt from the local copy.
    struct LocalCopy
    {
        bool missing = false;
        // False when only its presence was asked: the loaded hash stands for the bytes.
        bool read = false;
        QString readError;
        QString sha256;
        // Only for a copy not yet loaded.
        Reading reading;
    };

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void localCopyRead(const PoolOutcome<LocalCopy>& outcome);
    // Compares the loaded hash with the announced one and parses a copy not yet loaded; answers whether
    // the copy is usable and matches. A copy that cannot be read or parsed is deleted before the fetch.
    bool checkLocalCopy(const LocalCopy* copy);
    void discardLocalCopy(const QString& message);
    void decide(bool hashMatches);
    void fetch();
    void downloadRead(const BaseEntity::Applier& apply);
    void dropDownload(const MetaEntry::Ptr& entry, const QString& message);

    BaseEntity* m_entity;
    // The entity's; it outlives the entity and so this task's use of it.
    const Context& m_context;
    const Net::Mode m_mode;
    const bool m_forceReload;
    bool m_unconditionalFetch = false;
    int m_unreadableBodies = 0;
    // A copy that could not be read or parsed goes before anything is fetched.
    bool m_discardLocalCopy = false;
    QString m_localPath;
    // The server's file; its end is this task's end.
    Task::ChildSlot m_downloadJob{this};
    PoolWork m_work{this};
};
}  // namespace Meta
