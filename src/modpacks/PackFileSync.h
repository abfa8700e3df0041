#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "tasks/PoolWork.h"
#include "tasks/SerialPoolQueue.h"

class FunctionStep;
class Task;

// Puts an install's files on disk while later ones still arrive. Files handed in wait until a batch is
// worth a pass; a pass syncs its files together on the pool (FS::syncFiles: one sync of the file system, or
// the files on a few pool threads at once), so the disk serves them in few waits, and the install's last wait
// covers only the files still in flight. Lives on its task's thread.
class PackFileSync final
{
public:
    // Puts a pass's files on disk, on a pool thread; false when one could not be.
    using FileSync = std::function<bool(const QStringList& paths)>;

    explicit PackFileSync(Task* owner);
    ~PackFileSync();
    PackFileSync(const PackFileSync&) = delete;
    PackFileSync& operator=(const PackFileSync&) = delete;

    // Replaces the plain sync, so a test can see which files reach the disk and when; before the first add.
    void setFileSync(FileSync sync) { m_fileSync = std::move(sync); }
    // The queue of the folder the files are in: its removal waits for a running pass, also one whose owner went.
    // Before the first add.
    void setWritesQueue(SerialPoolQueue queue) { m_queue = std::move(queue); }

    // A file in its final place whose data must reach the disk before the install ends. Paths ending in
    // '/' name folders and are skipped.
    void add(const QString& path);
    void add(const QStringList& paths);
    // After the last add: `done(true)` once every file added is on disk, `done(false)` when one could not be
    // synced. Called once, on the task's thread, never from within finish.
    void finish(std::function<void(bool synced)> done);
    // The same, ending an install's step: it succeeds once the files are on disk and fails with `failure`
    // otherwise; a step that has gone meanwhile is left alone.
    void finish(FunctionStep& step, const QString& failure);
    // Forgets what waits and asks running passes to stop; from here on nothing is taken and finish's callback
    // is dropped.
    void stop();

    // Files added so far that no pass has taken yet.
    qsizetype waiting() const { return m_waiting.size(); }

private:
    bool passRunning() const { return m_pass.isRunning(); }
    void startPassIfDue();
    void startPass();
    void onPassEnded();

    Task* const m_owner;
    QStringList m_waiting;
    bool m_synced = true;
    bool m_finishing = false;
    bool m_stopped = false;
    std::function<void(bool)> m_done;
    FileSync m_fileSync;
    std::optional<SerialPoolQueue> m_queue;
    // A pass holds only its own copy of the paths; one still running when this goes ends alone.
    PoolWork m_pass;
};
