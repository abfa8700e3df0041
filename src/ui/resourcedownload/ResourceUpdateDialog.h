#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>

#include "modplatform/PlatformRegistry.h"
#include "resources/CheckUpdateTask.h"
#include "resources/Resource.h"
#include "resources/UpdateReports.h"
#include "ui/resourcedownload/ReviewMessageBox.h"
#include "versionmodel/ModLoaderType.h"

class BaseInstance;
class ResourceDownloadTask;
class ResourceFolderModel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The review of an update run over a list of candidates: metadata for those without, the update check of each
// platform, the report of what could not be checked, the dependencies of the updates, then one row per
// update to tick or untick. The page shows it only when the run was neither aborted nor found nothing.
class ResourceUpdateDialog final : public ReviewMessageBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResourceUpdateDialog)
public:
    // The handles keep the candidates alive while the run waits; one whose file changes or goes meanwhile is
    // reported, never updated. The instance is a game instance.
    ResourceUpdateDialog(QWidget* parent,
                         BaseInstance* instance,
                         ResourceFolderModel* resourceModel,
                         QList<Resource::Ptr> candidates,
                         bool includeDeps,
                         QList<ModPlatform::ModLoaderType> loaders,
                         ModPlatform::PlatformRegistry platforms);
    ~ResourceUpdateDialog() override;

    void checkCandidates();

    // A ticked row: its name, its download and the candidate that download replaces (null for a dependency).
    struct Reviewed
    {
        QString name;
        shared_qobject_ptr<ResourceDownloadTask> task;
        Resource::Ptr candidate;
    };
    // The ticked rows in row order, one per download. The review was open meanwhile: whoever runs them first
    // leaves out those whose candidate's file changed, which reads the disk.
    QList<Reviewed> reviewed() const;

    bool wasAborted() const { return m_aborted; }
    bool hasNoUpdates() const { return m_noUpdates; }

private:
    bool ensureMetadata();
    void appendResource(const CheckUpdateTask::Update& update, const QStringList& requiredBy = {});
    // Turns every row's changelog into the HTML its view shows, on the pool.
    void convertChangelogs();
    void showChangelog(QTreeWidgetItem* row);
    void endAborted();
    // True, ending the run, when the instance or its folder model went during the last wait.
    bool runWent();
    void showError(const QString& reason);
    // The box of a task's failure, unless the player has seen it already.
    void showFailure(const Task& failed, const QString& reason);
    void showWarnings(const QStringList& warnings);
    void toggleDependencies();
    // The candidate whose project the task installs, or null for a file no candidate has (a dependency).
    Resource::Ptr candidateOf(const ResourceDownloadTask& task) const;

    QWidget* m_parent;
    const ModPlatform::PlatformRegistry m_platforms;
    // One per platform with candidates, in the registry's order.
    QList<shared_qobject_ptr<CheckUpdateTask>> m_checks;
    QPointer<ResourceFolderModel> m_resourceModel;
    const QList<Resource::Ptr> m_candidates;
    // The checks hold references to these lists: a node map keeps them in place.
    std::map<ModPlatform::ResourceProvider, QList<Resource*>> m_updates;
    QList<std::pair<Resource*, QString>> m_failedMetadata;
    QList<UpdateReports::CheckFailure> m_failedCheck;
    QHash<QString, shared_qobject_ptr<ResourceDownloadTask>> m_tasks;
    QPointer<BaseInstance> m_instance;
    bool m_noUpdates = false;
    bool m_aborted = false;
    const bool m_includeDeps;
    QList<ModPlatform::ModLoaderType> m_loaders;
    // The review list of the base box, and the rows that came in as dependencies.
    QTreeWidget* m_tree;
    QPushButton* m_toggleDeps;
    QList<QTreeWidgetItem*> m_dependencyRows;
    bool m_dependenciesChecked = true;
    // The rows' changelogs in row order of their making; the tree keeps its items while the dialog stands.
    struct Changelog
    {
        QTreeWidgetItem* item;
        QString text;
        bool isHtml;
        std::optional<QString> html;
    };
    QList<Changelog> m_changelogs;
};
