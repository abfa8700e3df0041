#pragma once

#include <QFileSystemWatcher>
#include <memory>

#include "tasks/ReleaseAfterWatches.h"

// Drops every watch of a folder watcher at once.
void dropWatches(QFileSystemWatcher& watcher);

// How an owner holds an object with folder watches (a QFileSystemWatcher, or a class built on one that has a
// `dropWatches(Watcher&)` beside it). Closing a watch descriptor right after its watches went waits for the
// kernel to settle their removal, tens of milliseconds on a busy machine, so the owner never deletes the
// object itself: when the hold goes or is released, the object loses every connection and its watches at
// once, and goes once the kernel settled their removal. The object also outlives a delivery of its signals
// that lets the owner go. GUI thread only.
template <class Watcher = QFileSystemWatcher>
class WatcherHold
{
    Q_DISABLE_COPY_MOVE(WatcherHold)
public:
    WatcherHold() : m_watcher(std::make_shared<Watcher>()) {}
    ~WatcherHold() { release(); }

    Watcher* get() const { return m_watcher.get(); }
    Watcher* operator->() const { return m_watcher.get(); }

    // Lets go of the object now; afterwards the hold holds nothing.
    void release()
    {
        if (!m_watcher)
            return;
        m_watcher->disconnect();
        dropWatches(*m_watcher);
        releaseAfterWatchesSettle({std::move(m_watcher)});
    }

private:
    std::shared_ptr<Watcher> m_watcher;
};
