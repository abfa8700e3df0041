#include "PackFileSync.h"

#include <QMetaObject>
#include <QPointer>

#include "filesystem/FileIO.h"
#include "tasks/FunctionStep.h"
#include "tasks/Task.h"

namespace {
// Fewer files are not worth a pass of their own while more are on their way: each pass costs the disk a
// flush, and those flushes slow the transfers still writing.
constexpr qsizetype g_packSyncBatch = 16;
}  // namespace

PackFileSync::PackFileSync(Task* owner)
    : m_owner(owner), m_fileSync([](const QString& path) { return FS::syncFiles({path}); })
{
    for (auto& worker : m_workers)
        worker = std::make_unique<PoolWork>(owner);
}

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
    for (auto& worker : m_workers)
        worker->requestStop();
}

void PackFileSync::startPassIfDue()
{
    if (!passRunning() && m_synced && (m_waiting.size() >= g_packSyncBatch || (m_finishing && !m_waiting.isEmpty())))
        startPass();
}

void PackFileSync::startPass()
{
    const QStringList files = std::exchange(m_waiting, {});
    const qsizetype workers = std::min<qsizetype>(qsizetype(m_workers.size()), files.size());
    for (qsizetype w = 0; w < workers; ++w) {
        QStringList share;
        for (qsizetype i = w; i < files.size(); i += workers)
            share.append(files.at(i));
        ++m_running;
        m_workers.at(std::size_t(w))
            ->start(
                [share = std::move(share), sync = m_fileSync](std::stop_token stop, PoolReporter&) {
                    for (const QString& file : share)
                        if (stop.stop_requested() || !sync(file))
                            return false;
                    return true;
                },
                [this](const PoolOutcome<bool>& outcome) {
                    m_synced = m_synced && outcome.end == PoolEnd::Returned && outcome.value;
                    if (--m_running == 0)
                        onPassEnded();
                });
    }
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
