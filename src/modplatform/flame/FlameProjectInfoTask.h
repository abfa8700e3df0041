#pragma once

#include <QByteArray>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"
#include "tasks/ChildSlot.h"
#include "tasks/Task.h"

class FlameAPI;
class NetJob;

// A CurseForge project's information and then its description, run as one task: the callback hears of the
// project once the description arrived or could not be had. Only the project's own request or reply fails
// it; a missing description leaves the extra data unloaded, so a later selection asks again. The client
// must outlive the task.
class FlameProjectInfoTask final : public Task
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlameProjectInfoTask)
public:
    FlameProjectInfoTask(const FlameAPI& api,
                         ModPlatform::IndexedPack::Ptr pack,
                         ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks,
                         bool askRetry);
    ~FlameProjectInfoTask() override;

    bool canAbort() const override { return true; }

    // The HTTP status of the job's first failed request; -1 without a job or a failed request.
    static int failedStatus(const NetJob* job);

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void projectSucceeded();
    void projectFailed(const QString& reason);
    void descriptionFinished();
    void endAborted();

    const FlameAPI& m_api;
    ModPlatform::IndexedPack::Ptr m_pack;
    ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> m_callbacks;
    // Held so that a request still running stops with the task and never calls back into it.
    Task::ChildSlot m_project{this};
    QByteArray* m_projectReply = nullptr;
    Task::ChildSlot m_description{this};
    bool m_abortRequested = false;
};
