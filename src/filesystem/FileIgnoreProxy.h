#pragma once

#include <functional>

#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "filesystem/SeparatorPrefixTree.h"

// Sits between a file-system model and the export tree view: check boxes become a set of blocked paths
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
    // False only when the source is not a file-system model.
    bool setFilterState(const QModelIndex& index, Qt::CheckState state);
    // True when something strictly below the row is blocked.
    bool shouldExpand(const QModelIndex& index) const;

    bool ignoreFile(const QFileInfo& file) const;
    // The exporter's predicate: true leaves the file out.
    bool filterFile(const QFileInfo& file) const;
    // The same predicate over a copy of today's choices, for a walk on another thread.
    std::function<bool(const QFileInfo&)> fileFilter() const;

    void setBlockedPaths(const QStringList& paths);
    const SeparatorPrefixTree<'/'>& blockedPaths() const { return m_blocked; }
    // False when a list is there but was not read (larger than any list of paths, or unreadable): nothing the
    // player left out before is known to be left out now.
    bool loadBlockedPathsFromFile(const QString& fileName);
    // The blocked paths as their file holds them, for the owner to write off the window's thread.
    QByteArray blockedPathsFile() const;

    // Filled by the owner right after construction.
    QStringList& ignoredNames() { return m_ignoredNames; }
    QStringList& ignoredSuffixes() { return m_ignoredSuffixes; }
    SeparatorPrefixTree<'/'>& ignoredPaths() { return m_ignoredPaths; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString relPathOfIndex(const QModelIndex& proxyIndex) const;
    void unblockBelowCover(const QString& cover, const QString& path);
    void announceCheckStateChange(const QModelIndex& index);
    void announceDescendants(const QModelIndex& index);

    QString m_root;
    SeparatorPrefixTree<'/'> m_blocked;
    QStringList m_ignoredNames;
    QStringList m_ignoredSuffixes;
    SeparatorPrefixTree<'/'> m_ignoredPaths;
};
