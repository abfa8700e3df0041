#pragma once

#include <QDir>
#include <QMap>
#include <QThread>
#include <functional>
#include <memory>

#include "modplatform/PlatformRegistry.h"
#include "platform/FolderWatches.h"
#include "resources/Resource.h"
#include "tasks/PoolWork.h"
#include "tasks/Task.h"

// Lists one resource folder on the thread pool and turns each entry into a Resource, paired with its packwiz
// record when the folder keeps an index folder. Besides reading it renames a disabled file whose enabled twin
// exists, and, when asked, deletes metadata files whose resource is gone. It never changes a model.
class ResourceFolderLoadTask final : public Task
{
    Q_OBJECT
public:
    struct Result
    {
        QMap<QString, Resource::Ptr> resources;
        // Whether the folder was there (or made) when the load listed it.
        bool folderFound = false;
    };
    using ResultPtr = std::shared_ptr<Result>;
    // Only constructs the resource; it runs on a pool thread and must not reach any object that may go meanwhile.
    using CreateFunc = std::function<Resource*(const QFileInfo&)>;

    ResourceFolderLoadTask(const QDir& resourceFolder,
                           const QDir& indexFolder,
                           bool isIndexed,
                           bool cleanOrphans,
                           CreateFunc createResource,
                           ModPlatform::PlatformRegistry platforms);

    // Before the listing, watches each of `folders` that is there and not watched yet (through the link the folder
    // may be), so a change after the listing is told.
    void watchFirst(std::shared_ptr<Platform::FolderWatches::Set> watches, QStringList folders);
    // Makes the folder first when it is missing, before the watches are added.
    void makeFolderFirst() { m_makeFolder = true; }

    // Filled once the task has succeeded.
    ResultPtr result() const { return m_result; }

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    const QDir m_resourceFolder;
    const QDir m_indexFolder;
    const bool m_isIndexed;
    const bool m_cleanOrphans;
    const CreateFunc m_createResource;
    const ModPlatform::PlatformRegistry m_platforms;
    std::shared_ptr<Platform::FolderWatches::Set> m_watches;
    QStringList m_foldersToWatch;
    bool m_makeFolder = false;
    ResultPtr m_result = std::make_shared<Result>();
    PoolWork m_work{this};
};
