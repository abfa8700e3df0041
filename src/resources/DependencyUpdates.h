#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "modplatform/PlatformRegistry.h"
#include "resources/CheckUpdateTask.h"
#include "resources/GetModDependenciesTask.h"
#include "tasks/ChildSlot.h"

class ResourceAPI;
class ResourceFolderModel;

// Turns the dependencies a resolution found into review rows: each with its download task, marked as possibly
// installed and with the names of the projects that require it. Changelogs a platform sends apart are fetched as
// jobs; one that cannot be had leaves its row without one. The rows keep the resolution's order.
class DependencyUpdates final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DependencyUpdates)
public:
    struct Row
    {
        CheckUpdateTask::Update update;
        QStringList requiredBy;
    };

    // The context and the model (not owned) must outlive the task.
    DependencyUpdates(const Net::Context& net,
                      ResourceFolderModel* resourceModel,
                      QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> found,
                      QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo> extraInfo,
                      ModPlatform::PlatformRegistry platforms);

    bool canAbort() const override { return true; }
    QList<Row> takeRows() { return std::exchange(m_rows, {}); }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    const Net::Context& m_net;
    QMap<ModPlatform::ResourceProvider, std::shared_ptr<const ResourceAPI>> m_clients;
    ResourceFolderModel* m_resourceModel;
    QList<std::shared_ptr<GetModDependenciesTask::PackDependency>> m_found;
    QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo> m_extraInfo;
    QList<Row> m_rows;
    Task::ChildSlot m_changelogs{this};
};
