/*
 * Serves a folder tree to a view from nodes that are filled one folder at a time. When the view
 * asks for more, fetchMore() marks the folder as asked and hands listFolder() to the owner's
 * runner, and land() later turns the result into rows and announces them. Each valid index carries
 * a pointer to its node, so nodes must neither move nor go while the model lives. The worker gets
 * just a path and returns plain entries, which leaves the nodes to the model's thread.
 */
#include "FileTreeModel.h"

#include <QDir>
#include <QDirIterator>
#include <QLocale>

#include <algorithm>
#include <vector>

#include "util/MainThreadCheck.h"

// Children are held by pointer, so a node keeps its address when the vector grows, and indexes and
// pending listings can rely on it. `row` is the node's place in its parent's `children` and stays
// right because a folder is filled just once.
struct FileTreeModel::Node
{
    // Moves forward only. Asked keeps a second request from starting while the first is under way,
    // and Done also covers a folder that turned out to be empty.
    enum class Listing { NotAsked, Asked, Done };

    Node* parent = nullptr;
    int row = 0;
    Entry entry;
    Listing listing = Listing::NotAsked;
    std::vector<std::unique_ptr<Node>> children;
};

// Static and free of model state, so it can run on another thread while the view uses the model.
QList<FileTreeModel::Entry> FileTreeModel::listFolder(const QString& folder)
{
    MainThreadCheck::warnIfMain("listing a folder for a file tree");
    QList<Entry> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The limit cuts the listing before it is sorted, so in a larger folder the entries kept are
    // the first the disk gives, not the first by name.
    while (it.hasNext() && entries.size() < maxEntriesPerFolder) {
        const QFileInfo info = it.nextFileInfo();
        // isDir() follows links, so a link to a folder is marked as both folder and link and can
        // be opened like a folder.
        entries.append({info.fileName(), info.isDir(), info.isSymLink(), info.isDir() ? 0 : info.size()});
    }
    // Compares character codes, not the way a reader sorts: "B" comes before "a", and "a10" before
    // "a2".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

FileTreeModel::FileTreeModel(const QString& root, ListOffThread listOffThread, QObject* parent)
    : QAbstractItemModel(parent)
    , m_rootPath(QDir::cleanPath(root))
    , m_listOffThread(std::move(listOffThread))
    , m_root(std::make_unique<Node>())
{
    // The root has no listed entry to say it is a folder. Without this, canFetchMore() would
    // refuse it and the tree would stay empty.
    m_root->entry.folder = true;
}

// Defined here because destroying m_root needs the full Node type, which the header only declares.
FileTreeModel::~FileTreeModel() = default;

// An invalid index stands for the root, as Qt's models have it. A valid one must come from this
// model, since its pointer is used unchecked.
FileTreeModel::Node* FileTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex FileTreeModel::indexOf(Node* node) const
{
    return node == m_root.get() ? QModelIndex() : createIndex(node->row, NameColumn, node);
}

// Climbs to the root and puts each name in front: a.jar in mods below "/srv/pack" gives
// "/srv/pack/mods/a.jar".
QString FileTreeModel::pathOf(const Node* node) const
{
    QStringList names;
    for (; node != m_root.get(); node = node->parent)
        names.prepend(node->entry.name);
    names.prepend(m_rootPath);
    return names.join('/');
}

QModelIndex FileTreeModel::index(const QString& path) const
{
    const QString relative = QDir(m_rootPath).relativeFilePath(QDir::cleanPath(path));
    // "." is the root itself, and a leading ".." step leads out of it. The slash in the test lets
    // a real name such as "..notes" through.
    if (relative == "." || relative.startsWith("../") || relative == "..")
        return {};
    Node* node = m_root.get();
    for (const QString& name : relative.split('/')) {
        // Searches the nodes and not the disk, so a path below a folder that hasn't been listed
        // ends here.
        const auto child = std::find_if(node->children.cbegin(), node->children.cend(),
                                        [&name](const auto& each) { return each->entry.name == name; });
        if (child == node->children.cend())
            return {};
        node = child->get();
    }
    return indexOf(node);
}

QString FileTreeModel::filePath(const QModelIndex& index) const
{
    return pathOf(nodeOf(index));
}

QString FileTreeModel::fileName(const QModelIndex& index) const
{
    return nodeOf(index)->entry.name;
}

bool FileTreeModel::isDir(const QModelIndex& index) const
{
    return nodeOf(index)->entry.folder;
}

qint64 FileTreeModel::size(const QModelIndex& index) const
{
    return nodeOf(index)->entry.size;
}

bool FileTreeModel::isListed(const QModelIndex& folder) const
{
    return nodeOf(folder)->listing == Node::Listing::Done;
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* folder = nodeOf(parent);
    if (row < 0 || row >= int(folder->children.size()) || column < 0 || column >= ColumnCount)
        return {};
    // The cells of a row share one node and differ only in the column.
    return createIndex(row, column, folder->children[row].get());
}

QModelIndex FileTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // For a top-level entry the parent is the root node, which indexOf() turns into an invalid
    // index.
    return indexOf(nodeOf(child)->parent);
}

int FileTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only the first column has children. An invalid index has column -1 and so
    // passes.
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FileTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool FileTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    const Node* node = nodeOf(parent);
    // A folder not listed yet may hold something: the view offers to open it.
    return node->entry.folder && (node->listing != Node::Listing::Done || !node->children.empty());
}

bool FileTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    return node->entry.folder && node->listing == Node::Listing::NotAsked;
}

void FileTreeModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    Node* folder = nodeOf(parent);
    // Set before the call, so that a listing landing at once isn't marked as merely asked
    // afterwards.
    folder->listing = Node::Listing::Asked;
    // Nodes stay as long as the model: a listing that lands finds its folder.
    m_listOffThread(
        this, [path = pathOf(folder)] { return listFolder(path); },
        [this, folder](const QList<Entry>& entries) { land(folder, entries); });
}

// Runs once for each folder asked for. The rows must go in between beginInsertRows() and
// endInsertRows(), and three entries announce rows 0 to 2.
void FileTreeModel::land(Node* folder, const QList<Entry>& entries)
{
    const QModelIndex parent = indexOf(folder);
    if (!entries.isEmpty()) {
        beginInsertRows(parent, 0, int(entries.size()) - 1);
        folder->children.reserve(entries.size());
        for (const Entry& entry : entries) {
            auto child = std::make_unique<Node>();
            child->parent = folder;
            // Taken before the node is added, so the first child gets 0.
            child->row = int(folder->children.size());
            child->entry = entry;
            folder->children.push_back(std::move(child));
        }
    }
    // Set before endInsertRows(), because whoever reacts to the new rows may ask isListed() or
    // hasChildren() right away.
    folder->listing = Node::Listing::Done;
    if (!entries.isEmpty())
        endInsertRows();
    else if (parent.isValid())
        // An empty folder loses its opener.
        emit dataChanged(parent, parent);
    emit folderListed(pathOf(folder));
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    // Lets a view skip asking a file for children at all.
    if (index.isValid() && !nodeOf(index)->entry.folder)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant FileTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Entry& entry = nodeOf(index)->entry;
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == NameColumn)
                return entry.name;
            // Reached for the size column. A folder shows nothing there, because its contents
            // aren't added up.
            return entry.folder ? QString() : QLocale::system().formattedDataSize(entry.size);
        case Qt::DecorationRole:
            if (index.column() == NameColumn && m_icons)
                return m_icons(entry.folder, entry.link);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == SizeColumn)
                return QVariant::fromValue(Qt::AlignTrailing | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant FileTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    switch (section) {
        case NameColumn:
            return tr("Name");
        case SizeColumn:
            return tr("Size");
        default:
            return {};
    }
}
