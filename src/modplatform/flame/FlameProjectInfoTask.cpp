/*
 * Fetches a project's information with one request and its description with a second, which the
 * success handler of the first starts. Both requests sit in child slots that forward nothing, so
 * the handlers here decide how and when the task ends. The shared pack is filled in place by both
 * replies and handed to the success callback at the end. Each outcome calls its callback first and
 * ends the task after it.
 */
#include "FlameProjectInfoTask.h"

#include <QDebug>

#include "modplatform/PlatformReplyReader.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameModIndex.h"
#include "net/NetJob.h"

FlameProjectInfoTask::FlameProjectInfoTask(const FlameAPI& api,
                                           ModPlatform::IndexedPack::Ptr pack,
                                           ResourceAPI::Callback<ModPlatform::IndexedPack::Ptr> callbacks,
                                           bool askRetry)
    : m_api(api), m_pack(std::move(pack)), m_callbacks(std::move(callbacks))
{
    // Builds the request without starting it. The slot may stay empty, which executeTask() turns
    // into a failure.
    const auto [project, reply] = m_api.getProject(m_pack->projectId.toString(), askRetry);
    m_project.set(project, ChildSlot::Forward::Nothing);
    m_projectReply = reply;
}

FlameProjectInfoTask::~FlameProjectInfoTask() = default;

int FlameProjectInfoTask::failedStatus(const NetJob* job)
{
    if (!job)
        return -1;
    const QList<Net::NetRequest*> failed = job->getFailedActions();
    // The first entry is tested as well, since the list may hold a null pointer.
    return !failed.isEmpty() && failed.first() ? failed.first()->replyStatusCode() : -1;
}

void FlameProjectInfoTask::executeTask()
{
    // Checked here and not in the constructor, so whoever connects between construction and start
    // still hears of the failure.
    if (!m_project.get()) {
        projectFailed(tr("No address for the CurseForge project %1").arg(m_pack->projectId.toString()));
        return;
    }
    Task* project = m_project.get();
    // Connected before start(), so a request that ends at once is not missed.
    connect(project, &Task::succeeded, this, &FlameProjectInfoTask::projectSucceeded);
    connect(project, &Task::failed, this, &FlameProjectInfoTask::projectFailed);
    connect(project, &Task::aborted, this, &FlameProjectInfoTask::endAborted);
    project->start();
}

bool FlameProjectInfoTask::abort()
{
    if (!isRunning())
        return Task::abort();
    // Set before the child is stopped: the description reports only that it finished, and
    // descriptionFinished() reads this flag to tell an abort from a missing description.
    m_abortRequested = true;
    // The child's end reaches the task, which then ends aborted.
    ChildSlot& running = m_description.get() ? m_description : m_project;
    if (running.running())
        return running.abortAndAwaitEnd().value_or(true);
    // No child is running to report an end, so the task ends itself.
    endAborted();
    return true;
}

void FlameProjectInfoTask::projectSucceeded()
{
    QString error;
    const std::optional<QJsonDocument> document =
        PlatformReplyReader::parse(*m_projectReply, "Error while parsing JSON response for mod info at", &error);
    if (!document) {
        // The request itself succeeded and only its text was unreadable, so there is no failed
        // status to pass on and -1 stands in.
        m_callbacks.fail(error, -1);
        emitFailed(error);
        return;
    }
    PlatformReplyReader(m_api).projectInfo(*document, *m_pack);

    bool isInteger = false;
    // The description is asked for by number. An id such as "abc" does not convert, and the
    // project is then delivered without a description.
    const int id = m_pack->projectId.toInt(&isInteger);
    if (!isInteger) {
        descriptionFinished();
        return;
    }
    ResourceAPI::Callback<QString> described;
    // Captures the shared pack and not the task, so the reader needs nothing from this object.
    described.onSucceed = [pack = m_pack](QString& body) { FlameMod::loadBody(*pack, body); };
    described.onFail = [id](const QString& reason, int) {
        qDebug() << "No description of the CurseForge project" << id << reason;
    };
    m_description.set(m_api.getModDescription(id, std::move(described)), ChildSlot::Forward::Nothing);
    Task* description = m_description.get();
    // Connected after the reader, so the body is stored before the project is delivered.
    connect(description, &Task::finished, this, &FlameProjectInfoTask::descriptionFinished);
    description->start();
}

void FlameProjectInfoTask::projectFailed(const QString& reason)
{
    Task* project = m_project.get();
    // The project is null when executeTask() found no request; the cast then gives null, the
    // status is -1 and the last argument is false.
    m_callbacks.fail(reason, failedStatus(qobject_cast<const NetJob*>(project)), project && project->failureAnswered());
    emitFailedAfter(project, reason);
}

void FlameProjectInfoTask::descriptionFinished()
{
    if (!isRunning())
        return;
    if (m_abortRequested) {
        endAborted();
        return;
    }
    if (m_callbacks.onSucceed)
        m_callbacks.onSucceed(m_pack);
    emitSucceeded();
}

void FlameProjectInfoTask::endAborted()
{
    // Drops a second call once the task has ended, so the abort callback is not repeated.
    if (!isRunning())
        return;
    if (m_callbacks.onAbort)
        m_callbacks.onAbort();
    emitAborted();
}
