#include "SideBySideExtraction.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <limits>
#include <vector>

#include "archive/ArchiveLogging.h"
#include "archive/ArchiveWriter.h"
#include "archive/ExtractionSteps.h"
#include "archive/ZipDirectory.h"
#include "platform/ConfinedFolder.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace OvxZip {
namespace {
// What making, writing and closing one file costs, counted as bytes written when runs are shared out.
constexpr qint64 g_fileWeight = 64 * 1024;
// What passing over an entry left out costs.
constexpr qint64 g_skipWeight = 1024;
// A plan holds every entry's names; an archive listing more is walked by one thread, which holds none.
constexpr qsizetype g_mostEntries = 100000;

struct PlannedEntry
{
    QString name;                          // as the archive names it, to know it again in another walk
    std::optional<ExtractionPlace> place;  // nothing: not below the prefix
    bool isFolder = false;
    qint64 weight = g_skipWeight;
    // The walk's header, which knows what a local header does not (the permissions, among others).
    Header header;
    bool written = false;
};

struct Plan
{
    std::vector<PlannedEntry> entries;
    std::vector<qint64> offsets;  // where each entry's local header starts
    int regularFiles = 0;
    qint64 weight = 0;
};

// The folders `belowTarget` lies in, below the target.
void addFoldersOnTheWay(const QString& belowTarget, QSet<QString>& folders)
{
    for (qsizetype slash = belowTarget.indexOf('/'); slash > 0; slash = belowTarget.indexOf('/', slash + 1))
        folders.insert(belowTarget.left(slash));
}

// One walk over the headers alone: where each entry goes, and whether the order of writing can matter.
// Nothing when it can, or when the walk fails or is cancelled, which the one-thread walk then reports.
std::optional<Plan> planEntries(ArchiveReader& reader,
                                const QString& prefix,
                                const QString& root,
                                const ExtractionHooks& hooks,
                                ExtractionSteps::Guard& guard)
{
    Plan plan;
    QSet<QString> files;
    QSet<QString> folders;
    bool orderFree = true;
    const bool walked = reader.parse([&](ArchiveReader::File* file, bool& stop) {
        stop = guard.cancelled() || plan.entries.size() >= size_t(g_mostEntries);
        if (stop) {
            orderFree = false;
            return true;
        }
        if (file->isFile())
            ++plan.regularFiles;
        const ExtractionSteps::NamedEntry named = ExtractionSteps::nameEntry(file, hooks);
        PlannedEntry entry;
        entry.name = file->filename();
        entry.place = placeEntry(named.name, prefix, root, named.isFolder);
        entry.isFolder = named.isFolder;
        if (entry.place) {
            const bool plain = !file->isHardLink() && (named.isFolder ? file->isFolder() : file->isFile());
            if (!entry.place->destination || !plain || (!named.isFolder && files.contains(entry.place->belowTarget))) {
                orderFree = false;
                stop = true;
                return true;
            }
            addFoldersOnTheWay(entry.place->belowTarget, folders);
            entry.header = file->copyHeader();
            if (named.isFolder) {
                folders.insert(entry.place->belowTarget);
                entry.weight = g_fileWeight;
            } else {
                files.insert(entry.place->belowTarget);
                entry.weight = g_fileWeight + std::max<qint64>(file->size().value_or(0), 0);
            }
        }
        plan.weight += entry.weight;
        plan.entries.push_back(std::move(entry));
        return file->skip();
    });
    if (!walked || !orderFree || files.intersects(folders))
        return std::nullopt;
    std::optional<std::vector<qint64>> offsets = zipEntryOffsets(reader.getZipName());
    if (!offsets || offsets->size() != plan.entries.size())
        return std::nullopt;
    plan.offsets = std::move(*offsets);
    return plan;
}

// Where each run of entries begins, at most `runs` runs of about equal weight; the last element is the end.
std::vector<size_t> runStarts(const Plan& plan, qsizetype runs)
{
    std::vector<size_t> starts{0};
    qint64 sum = 0;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        sum += plan.entries[i].weight;
        if (starts.size() < size_t(runs) && i + 1 < plan.entries.size() &&
            sum >= plan.weight * qint64(starts.size()) / runs)
            starts.push_back(i + 1);
    }
    starts.push_back(plan.entries.size());
    return starts;
}

// What the runs report: the first error by entry, and whether the rest should stop.
class RunsState
{
public:
    void fail(size_t index, const QString& error)
    {
        const QMutexLocker lock(&m_mutex);
        if (index < m_errorAt) {
            m_errorAt = index;
            m_error = error;
        }
        m_stop = true;
    }
    void cancel()
    {
        m_cancelled = true;
        m_stop = true;
    }
    // A run read the archive otherwise than the plan's walk did: the one-thread walk takes it.
    void fallBack()
    {
        m_fallBack = true;
        m_stop = true;
    }
    bool stopping() const { return m_stop; }
    bool fallingBack() const { return m_fallBack; }
    bool failed() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_cancelled || m_errorAt != std::numeric_limits<size_t>::max();
    }
    QString error() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_error;
    }

private:
    mutable QMutex m_mutex;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_fallBack = false;
    size_t m_errorAt = std::numeric_limits<size_t>::max();
    QString m_error;
};

// Writes the entries in [begin, end) from a walk of its own that starts at the first of them.
void writeRun(const ArchiveReader& reader,
              Plan& plan,
              size_t begin,
              size_t end,
              archive* diskWriter,
              const QString& prefix,
              const QString& root,
              ExtractionSteps::Guard& guard,
              RunsState& state)
{
    ArchiveReader walker(reader.getZipName(), reader.blockSize(), ArchiveReader::Reading::ZipStreaming);
    walker.startAt(plan.offsets[begin]);
    Platform::ConfinedFolder folder(root);
    size_t index = begin;
    const bool walked = walker.parse([&](ArchiveReader::File* file, bool& stop) {
        stop = index >= end || state.stopping();
        if (stop)
            return true;
        PlannedEntry& entry = plan.entries[index];
        stop = file->filename() != entry.name;
        if (stop) {
            state.fallBack();
            return true;
        }
        stop = guard.cancelled();
        if (stop) {
            state.cancel();
            return true;
        }
        guard.entryRead();
        if (entry.place) {
            file->useHeader(entry.header.get());
            guard.unpacking(qsizetype(index), entry.place->relativeName);
            stop = !ExtractionSteps::writeEntry(file, *entry.place, entry.isFolder, folder, diskWriter, root, prefix,
                                                guard);
            if (stop) {
                state.fail(index, ExtractionSteps::failedText(*entry.place, file));
                return true;
            }
            entry.written = true;
        } else if (!file->skip()) {
            return false;
        }
        ++index;
        return true;
    });
    if (!walked || (index < end && !state.stopping()))
        state.fallBack();
}
}  // namespace

std::optional<ExtractionOutcome> extractSideBySide(ArchiveReader& reader,
                                                   const QString& prefix,
                                                   const QString& root,
                                                   const ExtractionHooks& hooks,
                                                   ExtractionSteps::Guard& guard)
{
    if (hooks.replaceOtherKinds || reader.reading() != ArchiveReader::Reading::Seeking || hooks.bytesPerThread <= 0)
        return std::nullopt;
    // The end of a zip says how many files it holds; with its size that tells most small archives without a walk.
    const std::optional<qsizetype> files = countZipFiles(reader.getZipName());
    if (!files || *files > g_mostEntries ||
        QFileInfo(reader.getZipName()).size() + *files * g_fileWeight < 2 * hooks.bytesPerThread)
        return std::nullopt;
    std::optional<Plan> plan = planEntries(reader, prefix, root, hooks, guard);
    if (!plan)
        return std::nullopt;
    const qsizetype runs =
        std::min<qint64>(Platform::workPool()->maxThreadCount() + 1, plan->weight / hooks.bytesPerThread);
    if (runs < 2)
        return std::nullopt;
    const std::vector<size_t> starts = runStarts(*plan, runs);
    // Made here, one after another: making a disk writer reads the umask by setting it.
    std::vector<DiskWriter> diskWriters;
    for (size_t run = 0; run + 1 < starts.size(); ++run)
        diskWriters.push_back(ArchiveWriter::createDiskWriter());
    RunsState state;
    runInPartsOnWorkPool(qsizetype(diskWriters.size()), [&](qsizetype run) {
        writeRun(reader, *plan, starts[run], starts[run + 1], diskWriters[run].get(), prefix, root, guard, state);
    });
    diskWriters.clear();

    ExtractionOutcome outcome;
    outcome.writers = int(starts.size() - 1);
    outcome.regularFiles = plan->regularFiles;
    outcome.bytesWritten = guard.bytesWritten();
    for (const PlannedEntry& entry : plan->entries)
        if (entry.written)
            outcome.written.append(*entry.place->destination);
    if (state.fallingBack()) {
        qCDebug(archiveLogC) << "Extracting" << reader.getZipName() << "again with one thread";
        ExtractionSteps::removeWritten(outcome.written);
        guard.forgetWrites();
        return std::nullopt;
    }
    if (state.failed()) {
        ExtractionSteps::removeWritten(outcome.written);
        outcome.written.clear();
        outcome.error = state.error().isEmpty() ? ExtractionSteps::unreadableText(reader.getZipName()) : state.error();
    }
    return outcome;
}

}  // namespace OvxZip
