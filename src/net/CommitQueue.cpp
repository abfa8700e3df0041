#include "CommitQueue.h"

#include <QCoreApplication>
#include <map>

#include "base/LoggingCategories.h"
#include "platform/FileFacts.h"
#include "tasks/Task.h"

namespace Net {
namespace {
// A batch starts once this many files wait and a worker is free; while both workers are busy the next batch
// grows, so a slow disk gets fewer, larger batches.
constexpr std::size_t g_smallestBatch = 16;
// Bounds the open files a job holds while the disk catches up.
constexpr std::size_t g_largestBatch = 256;
// Smaller files are not worth a call of their own to start their way to the disk.
constexpr qint64 g_commitWritebackSize = 64 * 1024;

struct Failure
{
    QString target;
    QString error;
};
}  // namespace

CommitQueue::CommitQueue(Task* owner) : m_owner(owner) {}

// Each batch's work waits for its worker; what is left unpublished is dropped with the files.
CommitQueue::~CommitQueue() = default;

void CommitQueue::add(std::unique_ptr<StagedFile> file)
{
    // Started now, the disk writes while the job fetches the next files, and the batch's sync finds little left.
    if (file->pos() >= g_commitWritebackSize)
        Platform::startWritingData(file->handle());
    m_waiting.push_back(std::move(file));
    startBatches();
}

void CommitQueue::commitRest()
{
    m_commitRest = true;
    startBatches();
}

void CommitQueue::discard()
{
    m_waiting.clear();
    m_commitRest = false;
    for (auto& batch : m_batches)
        if (batch)
            batch->work.requestStop();
}

void CommitQueue::startOver()
{
    m_failures.clear();
    m_committed = 0;
}

bool CommitQueue::isBusy() const
{
    if (!m_waiting.empty())
        return true;
    for (const auto& batch : m_batches)
        if (batch)
            return true;
    return false;
}

bool CommitQueue::isFull() const
{
    return m_waiting.size() >= g_largestBatch;
}

void CommitQueue::startBatches()
{
    for (auto& batch : m_batches) {
        if (m_waiting.empty() || (m_waiting.size() < g_smallestBatch && !m_commitRest))
            return;
        if (batch)
            continue;
        batch = std::make_unique<Batch>(m_owner);
        const std::size_t count = std::min(m_waiting.size(), g_largestBatch);
        batch->files.assign(std::make_move_iterator(m_waiting.begin()),
                            std::make_move_iterator(m_waiting.begin() + qsizetype(count)));
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(count));
        startBatch(*batch);
    }
}

void CommitQueue::startBatch(Batch& batch)
{
    std::vector<StagedFile*> files;
    files.reserve(batch.files.size());
    for (const auto& file : batch.files)
        files.push_back(file.get());
    // The files stay the batch's; the worker only finishes them, and the batch lets them go once it lands.
    batch.work.start(
        [files = std::move(files)](std::stop_token stop, PoolReporter&) {
            // One sync of each file system puts the whole batch on disk: a sync per file waits for the disk
            // once per file, and on a disk another program keeps busy each of those waits is long.
            std::map<quint64, bool> synced;
            std::vector<Failure> failures;
            for (StagedFile* file : files) {
                const quint64 fileSystem = file->fileSystem();
                auto found = synced.find(fileSystem);
                if (found == synced.end())
                    found = synced.emplace(fileSystem, fileSystem != 0 && file->syncFileSystem()).first;
                if (stop.stop_requested()) {
                    file->cancelWriting();
                    continue;
                }
                // A file whose file system could not be told or synced syncs on its own.
                if (!(found->second ? file->publishSynced() : file->publish()))
                    failures.push_back({file->target(), file->errorString()});
            }
            return failures;
        },
        [this, &batch](PoolOutcome<std::vector<Failure>> outcome) {
            if (outcome.end == PoolEnd::Returned) {
                for (const Failure& failure : outcome.value) {
                    const QString reason =
                        QCoreApplication::translate("Net::FileSink", "Failed to commit changes to %1: %2")
                            .arg(failure.target, failure.error);
                    qCCritical(taskNetLogC) << reason;
                    m_failures.append(reason);
                }
                m_committed += int(batch.files.size() - outcome.value.size());
            }
            // The last use of the batch: its work ends with this call.
            for (auto& slot : m_batches)
                if (slot.get() == &batch)
                    slot.reset();
            startBatches();
            if (!isBusy())
                m_commitRest = false;
            emit batchLanded();
        });
}
}  // namespace Net
