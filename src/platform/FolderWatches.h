#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QSocketNotifier;

namespace Platform {
// Watches folders for entries that come, go, change or are written, on one watch descriptor. The thread that found
// the folders (a search on the pool) adds their watches itself, so the thread that made this object never waits
// for the disk to add one; the changes are told on that thread. A link in place of a folder is never followed.
class FolderWatches final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderWatches)
public:
    // The descriptor and its watches, shared with the threads that add watches. The descriptor is closed when the
    // last holder lets go.
    struct Set;

    explicit FolderWatches(QObject* parent = nullptr);
    // The descriptor closes once no adding thread holds it, on the pool when that is the GUI thread; drop() first
    // (see tasks/ReleaseAfterWatches).
    ~FolderWatches() override;

    std::shared_ptr<Set> set() const { return m_set; }
    // On any thread but the main one: watches each folder not watched yet; answers those newly watched. Adds
    // nothing once drop() was called.
    static QStringList add(Set& set, const QStringList& folders);

    // The folders watched now.
    QStringList folders() const;
    // Removes every watch, those added later too; the descriptor stays open until the last holder lets go.
    void drop();

signals:
    // Told once per folder for the changes read at one wake-up; empty for a folder whose watch was added a moment
    // ago and is not recorded yet.
    void folderChanged(const QString& folder);

private:
    void readEvents();

    std::shared_ptr<Set> m_set;
    QSocketNotifier* m_notifier = nullptr;
};

// How a watcher hold lets go of its watches.
inline void dropWatches(FolderWatches& watches)
{
    watches.drop();
}
}  // namespace Platform
