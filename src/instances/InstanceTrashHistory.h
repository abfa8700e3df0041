#pragma once

#include <QList>

#include "instances/TrashHistoryItem.h"

// The instances trashed during this run, newest last, and how to bring the newest back. Moving things to the
// recycle bin is not its job: it only remembers where they went.
class InstanceTrashHistory final
{
public:
    struct Restored
    {
        // The instance's id and folder after the restore: a name taken meanwhile gets a "1" appended.
        TrashHistoryItem item;
        // The instance folder came back.
        bool folderRestored = false;
        // Every shortcut file came back too.
        bool shortcutsRestored = false;
    };

    void record(TrashHistoryItem item) { m_items.append(std::move(item)); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // Forgets the newest trashed instance, whether bringing it back works or not. Call only when not empty.
    TrashHistoryItem takeNewest() { return m_items.takeLast(); }
    // Moves a trashed instance folder and its shortcut files back: disk work for the pool.
    static Restored restore(TrashHistoryItem item);

private:
    QList<TrashHistoryItem> m_items;
};
