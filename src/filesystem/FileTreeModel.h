#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <functional>
#include <memory>

// The folders and files below a root folder for a tree view. Each folder is listed on the work pool when the view
// first opens it, so the window's thread never waits on the disk; a listing is not followed by later changes.
// The root folder itself is the invisible top of the tree.
class FileTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileTreeModel)
public:
    enum Column { NameColumn, SizeColumn, ColumnCount };

    // What a listing learns of one entry.
    struct Entry
    {
        QString name;
        bool folder = false;
        bool link = false;
        qint64 size = 0;
    };
    // A folder's entries past this many are not shown; the export still takes them.
    static constexpr int maxEntriesPerFolder = 100000;
    // The entries of `folder` sorted by name: folders and links to them, files, hidden ones, never `.` and `..`
    // nor what is neither (a dangling link, a pipe). Reads the disk: off the window's thread.
    static QList<Entry> listFolder(const QString& folder);

    using IconOf = std::function<QIcon(bool folder, bool link)>;
    // Runs `list` off the window's thread and gives its entries to `landed` on the model's thread, never once
    // `model` went. The owner gives it: running work on the pool is the task layer's, above this one.
    using ListOffThread = std::function<
        void(QObject* model, std::function<QList<Entry>()> list, std::function<void(const QList<Entry>&)> landed)>;

    FileTreeModel(const QString& root, ListOffThread listOffThread, QObject* parent = nullptr);
    ~FileTreeModel() override;

    QString rootPath() const { return m_rootPath; }
    void setIcons(IconOf icons) { m_icons = std::move(icons); }

    // The index of a listed entry by its path; invalid for the root and for what is not listed (yet).
    QModelIndex index(const QString& path) const;
    QString filePath(const QModelIndex& index) const;
    QString fileName(const QModelIndex& index) const;
    bool isDir(const QModelIndex& index) const;
    qint64 size(const QModelIndex& index) const;
    // True once the folder's listing landed.
    bool isListed(const QModelIndex& folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // After the rows of the folder at `path` went in.
    void folderListed(const QString& path);

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    QString pathOf(const Node* node) const;
    void land(Node* folder, const QList<Entry>& entries);

    const QString m_rootPath;
    const ListOffThread m_listOffThread;
    std::unique_ptr<Node> m_root;
    IconOf m_icons;
};
