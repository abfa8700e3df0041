#pragma once

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <utility>

#include "modpacks/BlockedMod.h"
#include "modpacks/BlockedModScan.h"
#include "platform/FolderWatches.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/WatcherHold.h"

class BlockedModsDialogListing;
class SettingsObject;
namespace Ui {
class BlockedModsDialog;
}  // namespace Ui

// Lets the player supply the files a pack may not download: it lists them with their pages, watches the
// downloads folder (with its subfolders when "DownloadsDirWatchRecursive" is set) and the central mods folder
// with its subfolders, takes dropped files, and matches candidates by name and then by digest. Only files
// whose names match a record, and dropped files, are hashed; a candidate that is a link or no regular file is
// never taken, and the listing names it. The folders are searched on the pool at every change, one search at
// a time. The caller's records are edited in place.
class BlockedModsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlockedModsDialog)
public:
    // `settings` are the launcher's global settings (folders, move choice, hashing width).
    BlockedModsDialog(QWidget* parent,
                      const SettingsObject* settings,
                      const QString& title,
                      const QString& text,
                      QList<BlockedMod>& mods,
                      QString hashType);
    ~BlockedModsDialog() override;

    // True when every record has a local file (also for none).
    bool allModsMatched() const;
    void openAll(bool missingOnly);
    // The pages `openAll` opens: web addresses only, so a pack cannot make it start a local program.
    static QList<QUrl> pagesToOpen(const QList<BlockedMod>& mods, bool missingOnly);
    // Dropped files are hashed whatever their names, and their folders watched from then on.
    void addDroppedFiles(const QList<QUrl>& urls);

public Q_SLOTS:
    void done(int result) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    void directoryChanged(const QString& path);
    void openListedPage(const QUrl& url);
    void hashTaskFinished();

private:
    void setupWatch();
    void addDownloadFolder();
    // Searches every folder again on the pool, after the search that runs, if any.
    void scanPaths();
    void startScan();
    // `watched`: the folders the search began to watch.
    void scanned(const BlockedModScan::Result& result, const QStringList& watched);
    void addHashTask(const BlockedModScan::Candidate& candidate);
    void runHashTask();
    void buildHashTask(const BlockedModScan::Candidate& candidate);
    void checkMatchHash(const QString& hash, const QString& path);
    void unmatchVanished(const QStringList& vanished);
    void markMatched(BlockedMod& mod, const QString& path) const;
    void update();

    std::unique_ptr<Ui::BlockedModsDialog> ui;
    const SettingsObject* m_settings;
    QList<BlockedMod>& m_mods;
    const BlockedModScan::Names m_names;
    // Searched without their subfolders: the downloads folder unless recursive, added and drop folders.
    QStringList m_flatFolders;
    // Searched with their subfolders.
    QStringList m_trees;
    // Folders said to be unreadable once already.
    QSet<QString> m_unreadableReported;
    // Dropped since the last search began.
    QStringList m_droppedFiles;
    // Every folder searched, watched by the search that found it; a change in any of them searches again.
    WatcherHold<Platform::FolderWatches> m_watches;
    bool m_scanRunning = false;
    bool m_rescanPending = false;
    ConcurrentTask::Ptr m_hashingTask;
    QHash<QString, BlockedModScan::Candidate> m_pendingHashes;
    // Candidates that are links or no regular files: never hashed or taken, and named in the listing.
    QSet<QString> m_refusedPaths;
    // Size and modification time of each file when its hasher was made.
    QHash<QString, std::pair<qint64, QDateTime>> m_hashedPaths;
    bool m_rehashPending = false;
    QString m_hashType;
    std::unique_ptr<BlockedModsDialogListing> m_listing;
    // What the listing of the watched folders shows now.
    QString m_shownWatched;
};

// Runs the blocked files dialog for an installer, parented to the page that started the install, or without
// one to the window active when the question comes.
class BlockedModsDialogPrompt final : public BlockedModsPrompt
{
public:
    BlockedModsDialogPrompt(QWidget* parent, const SettingsObject* settings) : m_parent(parent), m_settings(settings) {}
    bool supplyBlockedMods(const QString& title,
                           const QString& text,
                           QList<BlockedMod>& mods,
                           const QString& hashType) override;

private:
    QWidget* m_parent;
    const SettingsObject* m_settings;
};
