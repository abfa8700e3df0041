#pragma once

#include <QAbstractListModel>
#include <QBrush>
#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "modplatform/ModIndex.h"
#include "resources/RenamedPath.h"
#include "resources/Resource.h"
#include "resources/ResourceFolderLoadTask.h"
#include "tasks/ChildSlot.h"
#include "tasks/ConcurrentTask.h"
#include "tasks/SerialPoolQueue.h"
#include "tasks/Task.h"
#include "tasks/WatcherHold.h"

class BaseInstance;
class ResourceAPI;
class ResourceQuestions;
namespace ModPlatform {
class PlatformRegistry;
}  // namespace ModPlatform

// The list model of one resource folder of an instance. It keeps one Resource per entry and follows the disk:
// every change seen by its watcher, every change it makes and every update() reload the folder in the
// background, one load at a time; the result is merged into the rows with per-row signals (never a reset), and
// each new or changed resource is parsed by its kind's parse task.
class ResourceFolderModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceFolderModel)
public:
    // How a view sizes a column.
    enum class ResizeMode { Interactive, Stretch, ResizeToContents };

    ResourceFolderModel(const QDir& folder,
                        BaseInstance* instance,
                        bool isIndexed,
                        bool createFolder,
                        QObject* parent = nullptr);
    ~ResourceFolderModel() override;

    // Used in settings keys.
    virtual QString id() const { return "resource"; }

    // Watching the index folder and the folder; the first load after a start also deletes orphaned metadata.
    virtual bool startWatching() { return startWatching({indexDir().absolutePath(), m_dir.absolutePath()}); }
    bool stopWatching();
    bool isWatching() const { return m_isWatching; }

    virtual QDir indexDir() const { return QDir(QString("%1/.index").arg(m_dir.absolutePath())); }
    QDir dir() const { return m_dir; }
    // Whether the last load found the folder; false until a load has looked.
    bool folderFound() const { return m_folderFound; }
    BaseInstance* instance() const { return m_instance; }

    // Copies a file or folder into the folder on the pool; the old file of the same name stays unless the copy
    // is whole. False when its path alone refuses it, with the reason for the player in `refusal`; otherwise
    // installFinished tells how the copy went, or why the file was not taken.
    virtual bool installResource(const QString& path, QString* refusal = nullptr);
    // As installResource, with a refusal told through installFinished as well; `landed` (when given) is told on
    // the folder's queue whether the copy landed, and stays false for a refused one.
    bool installOrTell(const QString& path, std::shared_ptr<std::atomic<bool>> landed = nullptr);
    // Writes the metadata of a file of the platform registered under `provider`, then installs it; the outcome
    // shows after the next load. The platform's client names the project first; without a project id the file
    // is only installed.
    virtual void installResourceWithMetadata(const QString& path,
                                             ModPlatform::ResourceProvider provider,
                                             const ModPlatform::IndexedVersion& version);
    // The resource by its file name, ".disabled" aside; false when no row has it. The files go on the pool,
    // in order with the other changes asked for, and removalFinished follows.
    // `removed` runs on the receiver's thread afterwards, unless the receiver is gone by then.
    virtual bool uninstallResource(const QString& fileName,
                                   bool preserveMetadata = false,
                                   QObject* receiver = nullptr,
                                   std::function<void(bool removed)> removed = {});
    virtual bool deleteResources(const QModelIndexList& indexes);
    virtual void deleteMetadata(const QModelIndexList& indexes);
    // Asks first while the game runs; then renames on the folder's queue as requestToggles does. False when the
    // player said no or some row cannot take the action.
    virtual bool setResourceEnabled(const QModelIndexList& indexes, EnableAction action);
    struct ToggleRequest
    {
        QModelIndexList rows;
        EnableAction action;
    };
    // Without a question: renames the files of the column-0 rows on the folder's queue, all in one change, and
    // patches the rows when it lands; toggleFinished follows. Meanwhile a row shows the state asked for, and a
    // toggle of a row still on its way goes from that state: the latest wish is what lands. False when some
    // row is a folder or already in the state asked for.
    bool requestToggles(const QList<ToggleRequest>& requests);
    // Renames asked for that have not landed yet.
    bool hasPendingToggles() const { return !m_toggles.isEmpty(); }

    // True when a load started; false when one runs already (another one follows it), when renames are on their
    // way (one follows them) or none could be made.
    virtual bool update();
    // From the start of a load until its updateFinished.
    bool isUpdating() const { return m_currentUpdateTask.get() != nullptr; }

    // Until set, every question is answered No.
    void setQuestions(ResourceQuestions* questions) { m_questions = questions; }
    ResourceQuestions* questions() const { return m_questions; }
    // The client of a registered platform, which names the project of a file installed with that platform's
    // metadata; null: such files get metadata without the project's details, which the metadata writer refuses.
    // The clients outlive the model.
    using ClientSource = std::function<const ResourceAPI*(ModPlatform::ResourceProvider)>;
    void setClients(ClientSource clients) { m_clients = std::move(clients); }
    // The platforms whose update sections the loads read; null: none. They outlive the model.
    void setPlatforms(const ModPlatform::PlatformRegistry* platforms) { m_platforms = platforms; }
    // A copy for work that runs apart from the model; empty without platforms.
    ModPlatform::PlatformRegistry platformsCopy() const;
    // The queue on which the folder's files change, for work that must land in order with those changes; it
    // outlives the model.
    SerialPoolQueue diskChanges() const { return m_diskChanges; }

    bool hasPendingParseTasks() const { return !m_activeParseTasks.isEmpty(); }
    Resource::Ptr find(const QString& internalId) const;
    QList<Resource*> allResources() const;
    QList<Resource*> selectedResources(const QModelIndexList& indexes) const;
    // What holds resources across a wait (a question, a progress dialog, a reply): the handles keep them alive,
    // and afterwards holds() or indexesOf() tells which the rows still show, as a reload may have replaced or
    // dropped any of them. The handles of the column-0 indexes, in the order given.
    QList<Resource::Ptr> heldResources(const QModelIndexList& indexes) const;
    QList<Resource::Ptr> heldResources() const { return m_resources; }
    // The row shows this very resource, not a reloaded copy of its file or nothing.
    bool holds(const Resource& resource) const;
    // The column-0 indexes of the handles the rows still show, in the order given.
    QModelIndexList indexesOf(const QList<Resource::Ptr>& resources) const;
    Resource& at(int row) const { return *m_resources.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_resources.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columnNames.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    QStringList mimeTypes() const override { return {"text/uri-list"}; }
    bool dropMimeData(const QMimeData* data,
                      Qt::DropAction action,
                      int row,
                      int column,
                      const QModelIndex& parent) override;

    bool validateIndex(const QModelIndex& index) const;
    virtual QBrush rowBackground(int row) const;
    QString instDirPath() const;

    // The column lists: names are the untranslated keys of the saved visibility.
    SortType columnToSortKey(int column) const { return m_columnSortKeys.at(column); }
    QStringList columnNames() const { return m_columnNames; }
    QStringList columnNamesTranslated() const { return m_columnNamesTranslated; }
    QList<ResizeMode> columnResizeModes() const { return m_columnResizeModes; }
    QList<bool> columnsHideable() const { return m_columnsHideable; }

    class ProxyModel : public QSortFilterProxyModel
    {
    public:
        explicit ProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
        bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    };
    QSortFilterProxyModel* createFilterProxyModel(QObject* parent = nullptr) { return new ProxyModel(parent); }

Q_SIGNALS:
    // An update ended and no other one was asked for meanwhile.
    void updateFinished();
    // A load found the folder there, or gone, unlike the one before.
    void folderFoundChanged(bool found);
    // The copy of an installResource(path) landed, or failed for `reason`, a sentence for the player; a load follows
    // a landed one. Also a refusal of installOrTell, installResourceWithMetadata or a drop.
    void installFinished(const QString& path, bool installed, const QString& reason);
    // The files of an uninstall or delete are gone (`removed`), or some of them could not be; a load follows.
    void removalFinished(bool removed);
    // The renames of one request landed; `reason`, empty when all did, names for the player the files that
    // kept their state.
    void toggleFinished(bool toggled, const QString& reason);
    void parseFinished();

public Q_SLOTS:
    void directoryChanged(const QString& path);

protected Q_SLOTS:
    virtual void onUpdateSucceeded();
    virtual void onUpdateFailed() {}
    virtual void onParseSucceeded(int ticket, const QString& resourceId);
    virtual void onParseFailed(int ticket, const QString& resourceId);

protected:
    bool startWatching(const QStringList& paths);

    virtual Task* createPreUpdateTask() { return nullptr; }
    // The resource of one entry; it runs on a pool thread, so it only constructs and may not reach the model.
    virtual ResourceFolderLoadTask::CreateFunc resourceFactory() const
    {
        return [](const QFileInfo& file) { return new Resource(file); };
    }
    Resource* createResource(const QFileInfo& file) const { return resourceFactory()(file); }
    virtual Task* createParseTask(const Resource::Ptr&) { return nullptr; }
    ResourceFolderLoadTask* createUpdateTask();
    void resolveResource(const Resource::Ptr& resource);
    // The files of a removal are gone from the disk; the load that shows it comes next.
    virtual void removalLanded() {}
    // A reload is about to put a fresh copy of the file into the row of `shown`, which is released then.
    virtual void aboutToReplace(const Resource& shown) { Q_UNUSED(shown) }
    // A parse that ended for a resource whose current parse it is.
    bool isCurrentParse(int ticket, const QString& resourceId) const;
    // The rows of `indexes` to toggle: all of them, or while the game runs those that still show the same
    // resources once the player said yes; nothing when the player said no.
    std::optional<QModelIndexList> confirmToggle(const QModelIndexList& indexes);

    // The per-column lists; the kinds replace all of them.
    QList<SortType> m_columnSortKeys = {SortType::ENABLED, SortType::NAME, SortType::DATE, SortType::PROVIDER,
                                        SortType::SIZE};
    QStringList m_columnNames = {"Enable", "Name", "Last Modified", "Provider", "Size"};
    QStringList m_columnNamesTranslated = {tr("Enable"), tr("Name"), tr("Last Modified"), tr("Provider"), tr("Size")};
    QStringList m_columnToolTips = {tr("Is the resource enabled?"), tr("The name of the resource."),
                                    tr("The date and time this resource was last changed (or added)."),
                                    tr("The source provider of the resource."), tr("The size of the resource.")};
    QList<ResizeMode> m_columnResizeModes = {ResizeMode::Interactive, ResizeMode::Stretch, ResizeMode::Interactive,
                                             ResizeMode::Interactive, ResizeMode::Interactive};
    QList<bool> m_columnsHideable = {false, false, true, true, true};

    QDir m_dir;
    BaseInstance* m_instance;
    // Added by the loads on the pool, before they list; made anew when the watching stops.
    std::optional<WatcherHold<Platform::FolderWatches>> m_watcher;
    // What startWatching was asked to watch; a folder that is not there yet is watched once it appears.
    QStringList m_watchedPaths;
    bool m_isWatching = false;
    bool m_isIndexed;
    bool m_firstLoad = true;
    bool m_folderToMake = false;
    bool m_folderFound = false;
    ResourceQuestions* m_questions = nullptr;
    ClientSource m_clients;
    const ModPlatform::PlatformRegistry* m_platforms = nullptr;
    // The project look-ups of installs with metadata, held until they end.
    QList<Task::Ptr> m_projectJobs;

    Task::ChildSlot m_currentUpdateTask{this};
    ResourceFolderLoadTask* m_currentLoadTask = nullptr;
    bool m_scheduledUpdate = false;

    QList<Resource::Ptr> m_resources;
    QMap<QString, int> m_resourcesIndex;

    ConcurrentTask m_parseQueue{"", 6};
    bool m_parseQueueStarted = false;
    QMap<int, Task::Ptr> m_activeParseTasks;
    std::atomic<int> m_nextResolutionTicket = 0;

private:
    struct PendingToggle
    {
        Resource::Ptr resource;
        bool wanted = true;
        std::shared_ptr<RenamedPath> path;
    };
    struct ToggleOutcome
    {
        Resource::Ptr resource;
        Resource::Renamed renamed;
    };
    // The state asked for while a rename is on its way, else the file's.
    bool shownEnabled(const Resource& resource) const
    {
        const auto pending = m_toggles.constFind(&resource);
        return pending == m_toggles.constEnd() ? resource.enabled() : pending->wanted;
    }
    void renameOnPool(const QList<PendingToggle>& toggles);
    // What the renames of one change made, patched into the rows a slice at a time.
    struct ToggleLanding
    {
        QList<ToggleOutcome> outcomes;
        qsizetype next = 0;
        // The files that kept their state.
        QStringList kept;
        bool reload = false;
    };
    void landToggles(const std::shared_ptr<ToggleLanding>& landing);
    // Patches a row the rename of whose file landed.
    void takeRename(const Resource::Ptr& resource, const Resource::Renamed& renamed);
    // To the last column when none is given; every role when none is given.
    void emitRowsChanged(QList<int> rows, int lastColumn = -1, const QList<int>& roles = {});
    // What removing the resource takes from the disk, read after its pending rename on the queue.
    struct QueuedRemoval
    {
        Resource::Removal removal;
        std::shared_ptr<const RenamedPath> renamed;
    };
    QueuedRemoval takeForRemoval(Resource& resource, bool keepMetadata, bool attemptTrash) const;

    // installResource, telling `landed` (when given) on the queue whether the copy landed; a refused one leaves it
    // false.
    bool copyIn(const QString& originalPath, QString* refusal, std::shared_ptr<std::atomic<bool>> landed);
    void removeOnPool(const QList<QueuedRemoval>& removals,
                      QObject* receiver = nullptr,
                      std::function<void(bool)> removed = {});

    SerialPoolQueue m_diskChanges;
    // The rows whose renames have not landed, by their resource.
    QHash<const Resource*, PendingToggle> m_toggles;
    // A load was asked for while renames were on their way; it starts when they have landed.
    bool m_updateAfterToggles = false;
    // Counts the landed renames, so that a load can tell whether any landed while it listed.
    int m_landedToggles = 0;
    int m_loadSawToggles = 0;
    void watchAnew();
    void endUpdate();
    void abortParse(const Resource& resource);
    void rebuildIndex();
};
