/*
 * Walks the tree below the root for two purposes: scanRecursive collects the matching files, and
 * registerTree hands folders, and optionally files, to a QFileSystemWatcher. A folder change runs
 * the scan again, publishes the list through setFiles and then adds watches for whatever is new.
 * Registering only ever adds, so a change of root or of what is watched goes through disable() and
 * enable() to shed the old watches.
 */
#include "RecursiveFileSystemWatcher.h"

#include <QSet>

namespace {
// Folders reached through links that point back up the tree would otherwise be entered forever.
bool enterFolderOnce(const QDir& dir, QSet<QString>& visited)
{
    // The canonical path is empty for a folder that no longer exists, which ends the walk there. A
    // folder reachable by two routes is entered only by the first.
    const QString canonical = dir.canonicalPath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return false;
    visited.insert(canonical);
    return true;
}
}  // namespace

RecursiveFileSystemWatcher::RecursiveFileSystemWatcher(QObject* parent)
    : QObject(parent), m_root(QString()), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &RecursiveFileSystemWatcher::fileChange);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RecursiveFileSystemWatcher::directoryChange);
}

void RecursiveFileSystemWatcher::setRootDir(const QDir& root)
{
    const bool wasEnabled = m_isEnabled;
    disable();
    m_root = root;
    QSet<QString> visited;
    // The list is scanned even while disabled, so files() is filled without any watch being set.
    setFiles(scanRecursive(m_root, visited));
    if (wasEnabled)
        enable();
}

void RecursiveFileSystemWatcher::setWatchFiles(bool watchFiles)
{
    const bool wasEnabled = m_isEnabled;
    disable();
    m_watchFiles = watchFiles;
    if (wasEnabled)
        enable();
}

// Sets watches without rescanning: files() stays as the last scan left it until a folder changes
// or the root is set again.
void RecursiveFileSystemWatcher::enable()
{
    if (m_isEnabled)
        return;
    registerTree();
    m_isEnabled = true;
}

void RecursiveFileSystemWatcher::disable()
{
    if (!m_isEnabled)
        return;
    m_isEnabled = false;
    // QFileSystemWatcher warns about an empty list, hence the check before each call.
    if (const QStringList files = m_watcher->files(); !files.isEmpty())
        m_watcher->removePaths(files);
    if (const QStringList folders = m_watcher->directories(); !folders.isEmpty())
        m_watcher->removePaths(folders);
}

void dropWatches(RecursiveFileSystemWatcher& watcher)
{
    watcher.disable();
}

void RecursiveFileSystemWatcher::setFiles(const QStringList& files)
{
    if (files == m_files)
        return;
    m_files = files;
    emit filesChanged();
}

void RecursiveFileSystemWatcher::registerTree()
{
    QSet<QString> visited;
    QStringList folders;
    QStringList files;
    addFilesToWatcherRecursive(m_root, visited, folders, files);
    // Paths already watched are skipped so that a rescan can add the folders created since.
    const auto unwatched = [](const QStringList& paths, const QStringList& watched) {
        const QSet<QString> known(watched.cbegin(), watched.cend());
        QStringList out;
        for (const auto& path : paths) {
            if (!known.contains(path))
                out.append(path);
        }
        return out;
    };
    if (const QStringList added = unwatched(folders, m_watcher->directories()); !added.isEmpty())
        m_watcher->addPaths(added);
    // QFileSystemWatcher drops a file once it is removed or renamed away, so one recreated under
    // the same path counts as unwatched and is added again.
    if (const QStringList added = unwatched(files, m_watcher->files()); !added.isEmpty())
        m_watcher->addPaths(added);
}

void RecursiveFileSystemWatcher::addFilesToWatcherRecursive(const QDir& dir,
                                                            QSet<QString>& visited,
                                                            QStringList& folders,
                                                            QStringList& files) const
{
    if (!enterFolderOnce(dir, visited))
        return;
    folders.append(dir.absolutePath());
    for (const auto& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        addFilesToWatcherRecursive(QDir(info.absoluteFilePath()), visited, folders, files);
    if (!m_watchFiles)
        return;
    for (const auto& info : dir.entryInfoList(QDir::Files, QDir::Unsorted))
        files.append(info.absoluteFilePath());
}

QStringList RecursiveFileSystemWatcher::scanRecursive(const QDir& dir, QSet<QString>& visited) const
{
    QStringList out;
    // Without a matcher nothing could be accepted, so the disk is not read at all.
    if (!m_matcher || !enterFolderOnce(dir, visited))
        return out;
    for (const auto& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        out += scanRecursive(QDir(info.absoluteFilePath()), visited);
    for (const auto& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        // Relative to the root, not to dir: with root /r, the file /r/a/b.txt is matched and
        // listed as a/b.txt at any depth of the recursion.
        const QString relative = m_root.relativeFilePath(info.absoluteFilePath());
        if (m_matcher(relative))
            out.append(relative);
    }
    return out;
}

void RecursiveFileSystemWatcher::fileChange(const QString& path)
{
    emit fileChanged(path);
}

void RecursiveFileSystemWatcher::directoryChange(const QString&)
{
    QSet<QString> visited;
    setFiles(scanRecursive(m_root, visited));
    // Tested after setFiles, because a slot run by filesChanged may have called disable(), and
    // registering then would bring the watches back.
    if (m_isEnabled)
        registerTree();
}
