#include "FolderWatches.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include "platform/WorkPool.h"

namespace Platform {
struct FolderWatches::Set
{
    Set() : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~Set()
    {
        if (fd < 0)
            return;
        // Closing waits for the system to settle every watch removed anywhere since its last settling, tens of
        // milliseconds on a busy machine: never on the GUI thread.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            workPool()->start([fd = fd] { ::close(fd); });
        else
            ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(Set)

    const int fd;
    QMutex mutex;
    // Guarded by the mutex.
    QHash<int, QString> folderOf;
    QSet<QString> watched;
    bool dropped = false;
};

namespace {
// What a folder watcher is told of, and files written in place, as a download that ends without a rename.
constexpr uint32_t g_changes = IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_CLOSE_WRITE;
}  // namespace

FolderWatches::FolderWatches(QObject* parent) : QObject(parent), m_set(std::make_shared<Set>())
{
    if (m_set->fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_set->fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatches::readEvents);
}

FolderWatches::~FolderWatches()
{
    // Off the descriptor before it may close elsewhere.
    delete m_notifier;
}

QStringList FolderWatches::add(Set& set, const QStringList& folders)
{
    QStringList added;
    if (set.fd < 0)
        return added;
    for (const QString& folder : folders) {
        {
            const QMutexLocker lock(&set.mutex);
            if (set.dropped)
                break;
            if (set.watched.contains(folder))
                continue;
        }
        // The lock is not held while the kernel looks the folder up, so the changes are read meanwhile.
        const int watch =
            ::inotify_add_watch(set.fd, QFile::encodeName(folder).constData(), g_changes | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (watch < 0)
            continue;
        {
            const QMutexLocker lock(&set.mutex);
            if (set.dropped) {
                ::inotify_rm_watch(set.fd, watch);
                break;
            }
            set.folderOf.insert(watch, folder);
            set.watched.insert(folder);
        }
        added.append(folder);
    }
    return added;
}

QStringList FolderWatches::folders() const
{
    const QMutexLocker lock(&m_set->mutex);
    return QStringList(m_set->watched.cbegin(), m_set->watched.cend());
}

void FolderWatches::drop()
{
    const QMutexLocker lock(&m_set->mutex);
    m_set->dropped = true;
    for (auto it = m_set->folderOf.cbegin(); it != m_set->folderOf.cend(); ++it)
        ::inotify_rm_watch(m_set->fd, it.key());
    m_set->folderOf.clear();
    m_set->watched.clear();
}

void FolderWatches::readEvents()
{
    // Aligned for the event records the kernel writes into it.
    alignas(inotify_event) char buffer[16 * 1024];
    QList<int> changed;
    QList<int> gone;
    // A few rounds at most: a folder changed without pause gets the rest at the next wake-up.
    for (int round = 0; round < 8; ++round) {
        const ssize_t length = ::read(m_set->fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (event.mask & IN_IGNORED)
                gone.append(event.wd);
            else if (!changed.contains(event.wd))
                changed.append(event.wd);
        }
    }
    QStringList folders;
    {
        const QMutexLocker lock(&m_set->mutex);
        if (m_set->dropped)
            return;
        // A watch its adding thread has not recorded yet tells an empty folder.
        for (const int watch : std::as_const(changed)) {
            if (const QString folder = m_set->folderOf.value(watch); !folders.contains(folder))
                folders.append(folder);
        }
        // The kernel dropped these watches itself: their folders went.
        for (const int watch : std::as_const(gone))
            m_set->watched.remove(m_set->folderOf.take(watch));
    }
    for (const QString& folder : std::as_const(folders))
        emit folderChanged(folder);
}
}  // namespace Platform
