/*
 * Shows a file tree with check boxes and keeps, as paths relative to one root, the set of what the
 * user unchecked. Checking and unchecking edit that set, data() derives each box from it, and the
 * same set decides what the file filters leave out. A second group of rules, by name, suffix and
 * path, hides rows from the view altogether. The set can be replaced outright, or filled from a
 * list read from disk beforehand and handed over later. The index-based parts need a FileTreeModel
 * as source.
 */
#include "FileIgnoreProxy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStack>

#include "filesystem/BoundedRead.h"
#include "filesystem/FileIO.h"
#include "filesystem/FileTreeModel.h"
#include "filesystem/PathUtils.h"
#include "util/Exception.h"
#include "util/MainThreadCheck.h"
#include "util/StringUtils.h"

namespace {
// The exact name and the suffix are tested on the last path part, so they match at every depth: a
// suffix ".log" catches "logs/latest.log". The path rules count from the root. Names and suffixes
// are compared with case.
bool ignoredBy(const QStringList& names,
               const QStringList& suffixes,
               const SeparatorPrefixTree<'/'>& paths,
               const QFileInfo& file,
               const QString& relative)
{
    const QString name = file.fileName();
    if (names.contains(name))
        return true;
    for (const auto& suffix : suffixes) {
        if (name.endsWith(suffix))
            return true;
    }
    return paths.covers(relative);
}

// What the exporter leaves out of the folder at `root`.
struct ExportChoices
{
    QString root;
    SeparatorPrefixTree<'/'> blocked;
    QStringList ignoredNames;
    QStringList ignoredSuffixes;
    SeparatorPrefixTree<'/'> ignoredPaths;

    // Gives the same answer as filterFile(), but from this struct's own members, so it needs no
    // proxy.
    bool leavesOut(const QFileInfo& file) const
    {
        const QString relative = QDir(root).relativeFilePath(file.absoluteFilePath());
        return blocked.covers(relative) || ignoredBy(ignoredNames, ignoredSuffixes, ignoredPaths, file, relative);
    }
};
}  // namespace

FileIgnoreProxy::FileIgnoreProxy(const QString& root, QObject* parent) : QSortFilterProxyModel(parent), m_root(root) {}

QString FileIgnoreProxy::relPath(const QString& path) const
{
    return QDir(m_root).relativeFilePath(path);
}

// Takes an index of the proxy, not of the source. The result is empty when the source model is no
// FileTreeModel.
QString FileIgnoreProxy::relPathOfIndex(const QModelIndex& proxyIndex) const
{
    const auto* tree = qobject_cast<const FileTreeModel*>(sourceModel());
    if (!tree)
        return {};
    return relPath(tree->filePath(mapToSource(proxyIndex)));
}

QVariant FileIgnoreProxy::data(const QModelIndex& index, int role) const
{
    if (index.column() == 0 && role == Qt::CheckStateRole) {
        // The order matters: a path that is blocked itself or lies below a blocked one is
        // unchecked. Only then does a path merely present in the tree count as partial, as
        // "config" does when just "config/a.txt" is blocked.
        const QString path = relPathOfIndex(index);
        if (!m_blocked.cover(path).isNull())
            return int(Qt::Unchecked);
        if (m_blocked.exists(path))
            return int(Qt::PartiallyChecked);
        return int(Qt::Checked);
    }
    return sourceModel()->data(mapToSource(index), role);
}

bool FileIgnoreProxy::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return setFilterState(index, Qt::CheckState(value.toInt()));
    return sourceModel()->setData(mapToSource(index), value, role);
}

Qt::ItemFlags FileIgnoreProxy::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const QModelIndex sourceIndex = mapToSource(index);
    Qt::ItemFlags flags = sourceModel()->flags(sourceIndex);
    if (index.column() == 0) {
        flags |= Qt::ItemIsUserCheckable;
        if (sourceModel()->hasChildren(sourceIndex))
            flags |= Qt::ItemIsAutoTristate;
    }
    return flags;
}

// Unchecking stores the path. Checking either removes the path's own entry or, when a folder above
// is what blocks it, splits that folder's entry up. A partial state is treated as checked.
bool FileIgnoreProxy::setFilterState(const QModelIndex& index, Qt::CheckState state)
{
    if (!qobject_cast<FileTreeModel*>(sourceModel()))
        return false;
    const QString path = relPathOfIndex(index);
    switch (state) {
        case Qt::Unchecked:
            m_blocked.insert(path);
            break;
        case Qt::PartiallyChecked:
        case Qt::Checked:
            // When nothing was removed, a blocked folder above may still cover the path. With no
            // cover either, the path was not blocked, so nothing changed and no view needs
            // telling.
            if (!m_blocked.remove(path)) {
                const QString cover = m_blocked.cover(path);
                if (cover.isNull())
                    return true;
                qDebug() << "Blocked by cover" << cover;
                unblockBelowCover(cover, path);
            }
            break;
        default:
            return true;
    }
    announceCheckStateChange(index);
    return true;
}

// Only the rows off the way from the cover down to the checked path stay blocked; the checked path and
// everything below it are left unblocked, so checking a folder exports all of it.
void FileIgnoreProxy::unblockBelowCover(const QString& cover, const QString& path)
{
    auto* tree = qobject_cast<FileTreeModel*>(sourceModel());
    // The cover goes first, since while it stays it would still leave out the checked path.
    m_blocked.remove(cover);
    QStack<QModelIndex> pending;
    pending.push(tree->index(FS::PathCombine(m_root, cover)));
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.pop();
        for (int row = 0; row < tree->rowCount(parent); row++) {
            const QString childPath = relPath(tree->filePath(tree->index(row, 0, parent)));
            // With cover "config" and checked path "config/a/b.txt", the row "config/a" is pushed
            // to be looked into, "config/x" is blocked, and inside "config/a" everything but
            // "b.txt" is blocked. The added slash keeps "config/a" from passing for a parent of
            // "config/ab/c.txt".
            if (childPath == path)
                continue;
            if (path.startsWith(childPath + '/'))
                pending.push(tree->index(row, 0, parent));
            else
                m_blocked.insert(childPath);
        }
    }
}

// One change reaches both ways: folders above may turn partial or stop being so, and rows below
// follow a blocked or unblocked folder. Boxes exist in column 0 only, so each index is moved there
// first.
void FileIgnoreProxy::announceCheckStateChange(const QModelIndex& index)
{
    const QList<int> roles{Qt::CheckStateRole};
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        const QModelIndex first = at.siblingAtColumn(0);
        emit dataChanged(first, first, roles);
    }
    announceDescendants(index.siblingAtColumn(0));
}

// Walks the rows the proxy shows, depth first; an invalid index starts at the top level.
void FileIgnoreProxy::announceDescendants(const QModelIndex& index)
{
    const QList<int> roles{Qt::CheckStateRole};
    for (int row = 0; row < rowCount(index); row++) {
        const QModelIndex child = this->index(row, 0, index);
        emit dataChanged(child, child, roles);
        announceDescendants(child);
    }
}

// True when a blocked path continues below this row, so the view can open the folders in which
// something is unchecked.
bool FileIgnoreProxy::shouldExpand(const QModelIndex& index) const
{
    const auto* node = m_blocked.find(relPathOfIndex(index));
    return node && node->hasChildren();
}

bool FileIgnoreProxy::ignoreFile(const QFileInfo& file) const
{
    return ignoredBy(m_ignoredNames, m_ignoredSuffixes, m_ignoredPaths, file, relPath(file.absoluteFilePath()));
}

bool FileIgnoreProxy::filterFile(const QFileInfo& file) const
{
    return m_blocked.covers(relPath(file.absoluteFilePath())) || ignoreFile(file);
}

std::function<bool(const QFileInfo&)> FileIgnoreProxy::fileFilter() const
{
    // The choices are captured by value and not through the proxy, so the returned function keeps
    // answering by the state at this call, whatever is checked afterwards.
    return [choices = ExportChoices{m_root, m_blocked, m_ignoredNames, m_ignoredSuffixes, m_ignoredPaths}](
               const QFileInfo& file) { return choices.leavesOut(file); };
}

// Replaces the whole set, unlike takeBlockedPaths(), which adds to it.
void FileIgnoreProxy::setBlockedPaths(const QStringList& paths)
{
    beginResetModel();
    m_blocked.clear();
    m_blocked.insert(paths);
    endResetModel();
}

void FileIgnoreProxy::takeBlockedPaths(const std::optional<QStringList>& paths)
{
    // Rows the view shows already change their check marks; a reset would lose the view's root.
    if (paths) {
        m_blocked.insert(*paths);
        announceDescendants(QModelIndex());
    }
    // The state is set before the signal, so a slot asking for it sees the new one. Without a list
    // the blocked set stays as it was.
    m_listState = paths ? ListState::Read : ListState::Unread;
    emit listLanded();
}

std::optional<QStringList> FileIgnoreProxy::readBlockedPaths(const QString& fileName)
{
    MainThreadCheck::warnIfMain("reading the list of paths left out");
    // The list names some paths; one a pack ships that is far larger is not read into memory.
    constexpr qint64 maxFileBytes = qint64(4) << 20;
    QFile file(fileName);
    // A missing file means that nothing is left out, which is an empty list; no value at all is
    // kept for a file that exists but could not be read.
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "The list of paths left out" << fileName << "cannot be opened:" << file.errorString();
        return std::nullopt;
    }
    if (file.size() > maxFileBytes) {
        qWarning() << "The list of paths left out" << fileName << "is larger than" << maxFileBytes
                   << "bytes; it is not read";
        return std::nullopt;
    }
    return QString::fromUtf8(FS::readUpTo(file, maxFileBytes)).split('\n', Qt::SkipEmptyParts);
}

// One path per line in UTF-8, the form readBlockedPaths() splits again.
QByteArray FileIgnoreProxy::blockedPathsFile() const
{
    return m_blocked.toStringList().join('\n').toUtf8();
}

bool FileIgnoreProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* tree = qobject_cast<const FileTreeModel*>(sourceModel());
    if (!tree)
        return true;
    // Only ignored files lose their row. Blocked ones stay visible, unchecked, so they can be
    // checked again.
    return !ignoreFile(QFileInfo(tree->filePath(tree->index(sourceRow, 0, sourceParent))));
}

bool FileIgnoreProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* tree = qobject_cast<const FileTreeModel*>(sourceModel());
    if (!tree)
        return QSortFilterProxyModel::lessThan(left, right);

    // For a descending sort the base class calls this with the two sides swapped, so an answer
    // that should hold in both directions has to be flipped here.
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    const bool leftIsDir = tree->isDir(left);
    const bool rightIsDir = tree->isDir(right);
    // Folders stay first in both directions.
    if (!leftIsDir && rightIsDir)
        return !ascending;
    if (leftIsDir && !rightIsDir)
        return ascending;

    const auto byName = [&] {
        return StringUtils::naturalCompare(tree->fileName(left), tree->fileName(right), Qt::CaseInsensitive);
    };
    switch (left.column()) {
        case 0:
            return byName() < 0;
        case 1: {
            const qint64 leftSize = tree->size(left);
            const qint64 rightSize = tree->size(right);
            // Two folders are not compared by size but go on to their names.
            if (leftSize != rightSize && !(leftIsDir && rightIsDir))
                return leftSize < rightSize;
            // Equal sizes and folders keep their names ascending whatever the order.
            const int names = byName();
            return ascending ? names < 0 : names > 0;
        }
        default:
            return QSortFilterProxyModel::lessThan(left, right);
    }
}
