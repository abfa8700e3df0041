#pragma once

#include <functional>
#include <optional>

#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "filesystem/SeparatorPrefixTree.h"

// Sits between a file tree model and the export tree view: check boxes become a set of blocked paths
// below the exported folder, files that are never exported are hidden, and folders sort before files.
class FileIgnoreProxy final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileIgnoreProxy)
public:
    FileIgnoreProxy(const QString& root, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString relPath(const QString& path) const;
    // False only when the source is not a file tree model.
    bool setFilterState(const QModelIndex& index, Qt::CheckState state);
    // True when something strictly below the row is blocked.
    bool shouldExpand(const QModelIndex& index) const;

    bool ignoreFile(const QFileInfo& file) const;
    // The exporter's predicate: true leaves the file out.
    bool filterFile(const QFileInfo& file) const;
    // The same predicate over a copy of today's choices, for a walk on another thread.
    std::function<bool(const QFileInfo&)> fileFilter() const;

    // Where the list of paths left out before stands. Unread: a list is there but was not read (larger than any
    // list of paths, or unreadable), so nothing the player left out before is known to be left out now.
    enum class ListState { Reading, Read, Unread };

    void setBlockedPaths(const QStringList& paths);
    const SeparatorPrefixTree<'/'>& blockedPaths() const { return m_blocked; }
    // Marks the list as being read, until takeBlockedPaths() brings what was read.
    void startListRead() { m_listState = ListState::Reading; }
    // Takes a list read by readBlockedPaths(): its paths join those blocked meanwhile, so no choice made in
    // between is lost, and listLanded() follows.
    void takeBlockedPaths(const std::optional<QStringList>& paths);
    ListState listState() const { return m_listState; }
    // The paths of a list file, none for a missing one; nothing when it is there but cannot be read. Reads the
    // disk: off the window's thread.
    static std::optional<QStringList> readBlockedPaths(const QString& fileName);
    // The blocked paths as their file holds them, for the owner to write off the window's thread.
    QByteArray blockedPathsFile() const;

    // Filled by the owner right after construction.
    QStringList& ignoredNames() { return m_ignoredNames; }
    QStringList& ignoredSuffixes() { return m_ignoredSuffixes; }
    SeparatorPrefixTree<'/'>& ignoredPaths() { return m_ignoredPaths; }

Q_SIGNALS:
    void listLanded();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString relPathOfIndex(const QModelIndex& proxyIndex) const;
    void unblockBelowCover(const QString& cover, const QString& path);
    void announceCheckStateChange(const QModelIndex& index);
    void announceDescendants(const QModelIndex& index);

    QString m_root;
    SeparatorPrefixTree<'/'> m_blocked;
    ListState m_listState = ListState::Read;
    QStringList m_ignoredNames;
    QStringList m_ignoredSuffixes;
    SeparatorPrefixTree<'/'> m_ignoredPaths;
};
