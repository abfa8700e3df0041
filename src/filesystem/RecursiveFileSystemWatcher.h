#pragma once

#include <QDir>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

// Keeps the list of files below one root folder that a matcher accepts, rescanning the whole tree when
// any watched folder changes and reporting only real changes of the list. Its owner holds it in a WatcherHold,
// so that its watch descriptor is not closed on the owner's thread.
class RecursiveFileSystemWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecursiveFileSystemWatcher)
public:
    // Takes a path relative to the root, with forward slashes.
    using Matcher = std::function<bool(const QString&)>;

    explicit RecursiveFileSystemWatcher(QObject* parent = nullptr);

    // Set the matcher before the root: the root's first scan uses it.
    void setMatcher(Matcher matcher) { m_matcher = std::move(matcher); }
    void setRootDir(const QDir& root);
    void setWatchFiles(bool watchFiles);

    QDir rootDir() const { return m_root; }
    QStringList files() const { return m_files; }
    bool isEnabled() const { return m_isEnabled; }

signals:
    void filesChanged();
    void fileChanged(QString path);

public slots:
    void enable();
    void disable();

private slots:
    void fileChange(const QString& path);
    void directoryChange(const QString& path);

private:
    void setFiles(const QStringList& files);
    QStringList scanRecursive(const QDir& dir, QSet<QString>& visited) const;
    void addFilesToWatcherRecursive(const QDir& dir,
                                    QSet<QString>& visited,
                                    QStringList& folders,
                                    QStringList& files) const;
    void registerTree();

    QDir m_root;
    bool m_watchFiles = false;
    bool m_isEnabled = false;
    Matcher m_matcher;
    QFileSystemWatcher* m_watcher;
    QStringList m_files;
};

// Drops the watches, for the hold that lets the watcher go.
void dropWatches(RecursiveFileSystemWatcher& watcher);
