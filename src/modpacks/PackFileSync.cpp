#include "PackFileSync.h"

#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>

#include "filesystem/FileIO.h"
#include "tasks/FunctionStep.h"
#include "tasks/Task.h"

namespace {
// Fewer files are not worth a pass of their own while more are on their way: each pass costs the disk a
// flush, and those flushes slow the transfers still writing.
constexpr qsizetype g_packSyncBatch = 16;
}  // namespace

PackFileSync::PackFileSync(Task* owner)
    : m_owner(owner)
    , m_fileSync([](const QStringList& paths) { return FS::syncFiles(paths, runInPartsOnWorkPool); })
    , m_pass(owner)
{}

PackFileSync::~PackFileSync() = default;

void PackFileSync::add(const QString& path)
{
    add(QStringList{path});
}

void PackFileSync::add(const QStringList& paths)
{
    if (m_stopped)
        return;
    for (const QString& path : paths)
        if (!path.endsWith('/'))
            m_waiting.append(path);
    startPassIfDue();
}

void PackFileSync::finish(std::function<void(bool synced)> done)
{
    if (m_stopped)
        return;
    m_done = std::move(done);
    m_finishing = true;
    if (!passRunning())
        onPassEnded();
}

void PackFileSync::finish(FunctionStep& step, const QString& failure)
{
    finish([step = QPointer<FunctionStep>(&step), failure](bool synced) {
        if (!step)
            return;
        if (synced)
            step->succeed();
        else
            step->fail(failure);
    });
}

void PackFileSync::stop()
{
    m_stopped = true;
    m_waiting.clear();
    m_done = nullptr;
    m_pass.requestStop();
}

void PackFileSync::startPassIfDue()
{
    if (!passRunning() && m_synced && (m_waiting.size() >= g_packSyncBatch || (m_finishing && !m_waiting.isEmpty())))
        startPass();
}

void PackFileSync::startPass()
{
    m_pass.start(
        [files = std::exchange(m_waiting, {}), sync = m_fileSync,
         held = m_queue ? m_queue->hold() : SerialPoolQueue::Hold()](std::stop_token stop, PoolReporter&) mutable {
            const auto inUse = qScopeGuard([&held] { held.letGo(); });
            return !stop.stop_requested() && sync(files);
        },
        [this](const PoolOutcome<bool>& outcome) {
            m_synced = m_synced && outcome.end == PoolEnd::Returned && outcome.value;
            onPassEnded();
        });
}

void PackFileSync::onPassEnded()
{
    // After a failure nothing more is worth the disk's time: the install fails anyway.
    if (!m_synced)
        m_waiting.clear();
    startPassIfDue();
    if (passRunning() || !m_finishing || !m_done)
        return;
    // Queued, so the callback never runs inside finish() itself.
    QMetaObject::invokeMethod(
        m_owner, [done = std::exchange(m_done, nullptr), synced = m_synced] { done(synced); }, Qt::QueuedConnection);
}
