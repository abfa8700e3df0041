#include "SideBySideExtraction.h"

#include <QFile>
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
// A size counted no larger than this when runs are shared out, so sums of outside sizes stay in range.
constexpr qint64 g_largestWeight = 1LL << 40;
// A plan holds every entry's names; an archive listing more, or longer names, is walked by one thread, which holds
// none of them.
constexpr qsizetype g_mostEntries = 100000;
constexpr qint64 g_mostNameBytes = 32LL * 1024 * 1024;
constexpr qint64 g_longestDescriptor = 24;
// Each run keeps its own folder handles open.
constexpr qsizetype g_mostRuns = 8;
// A local header's fixed part.
constexpr qint64 g_localHeaderSize = 30;

using EntryFacts = ArchiveReader::File::EntryFacts;

struct PlannedEntry
{
    QString name;                          // as the archive names it, to know it again in another walk
    std::optional<ExtractionPlace> place;  // nothing: not below the prefix
    bool isFolder = false;
    // A folder entry that comes before every entry below it is made before the runs, as the one-thread walk makes
    // it with its own permissions then; the others after them, when the one-thread walk finds them made.
    bool folderFirst = false;
    qint64 weight = g_skipWeight;
    // What the planning walk's header says: a zip's central directory knows more than its local headers.
    EntryFacts facts;
    bool written = false;
};

struct Plan
{
    std::vector<PlannedEntry> entries;
    std::vector<ZipEntrySpan> spans;  // where each entry's local header starts, and its data's length
    int regularFiles = 0;
    qint64 weight = 0;
};

// The folders `belowTarget` lies in, below the target.
template <typename Add>
void forFoldersOnTheWay(const QString& belowTarget, Add add)
{
    for (qsizetype slash = belowTarget.indexOf('/'); slash > 0; slash = belowTarget.indexOf('/', slash + 1))
        add(belowTarget.left(slash));
}

// One walk over the headers alone: where each entry goes, and whether the order of writing can matter.
// Nothing when it can, when the walk fails or is cancelled (which the one-thread walk then reports), or when the
// walk meets other entries than the directory's `spans`.
std::optional<Plan> planEntries(ArchiveReader& reader,
                                std::vector<ZipEntrySpan> spans,
                                const QString& prefix,
                                const QString& root,
                                const ExtractionHooks& hooks,
                                ExtractionSteps::Guard& guard)
{
    Plan plan;
    plan.spans = std::move(spans);
    QSet<QString> files;
    // Every folder some entry lies in, and every folder entry.
    QSet<QString> folders;
    // Folder entries that found their folder made: one thread sets their time at once, so a later entry below one
    // would change it again.
    QSet<QString> lateFolders;
    qint64 nameBytes = 0;
    bool orderFree = true;
    const bool walked = reader.parse([&](ArchiveReader::File* file, bool& stop) {
        const auto leaveToOneThread = [&] {
            orderFree = false;
            stop = true;
            return true;
        };
        if (guard.cancelled() || plan.entries.size() >= plan.spans.size() || nameBytes > g_mostNameBytes)
            return leaveToOneThread();
        if (file->isFile())
            ++plan.regularFiles;
        const ExtractionSteps::NamedEntry named = ExtractionSteps::nameEntry(file, hooks);
        PlannedEntry entry;
        entry.name = file->filename();
        entry.place = placeEntry(named.name, prefix, root, named.isFolder);
        entry.isFolder = named.isFolder;
        nameBytes += 2 * (entry.name.size() + named.name.size());
        if (entry.place) {
            const bool plain = !file->isHardLink() && (named.isFolder ? file->isFolder() : file->isFile());
            if (!entry.place->destination || !plain || (!named.isFolder && files.contains(entry.place->belowTarget)))
                return leaveToOneThread();
            nameBytes += 6 * entry.place->relativeName.size();
            const QString& below = entry.place->belowTarget;
            bool underLateFolder = lateFolders.contains(QString());
            forFoldersOnTheWay(below, [&](const QString& folder) {
                underLateFolder = underLateFolder || lateFolders.contains(folder);
                if (!folders.contains(folder)) {
                    folders.insert(folder);
                    nameBytes += 2 * folder.size();
                }
            });
            if (underLateFolder)
                return leaveToOneThread();
            entry.facts = file->facts();
            if (named.isFolder) {
                // The target itself is always made.
                entry.folderFirst = !below.isEmpty() && !folders.contains(below);
                if (!entry.folderFirst)
                    lateFolders.insert(below);
                folders.insert(below);
                // A folder's recorded size would be read as data.
                entry.facts.size.reset();
                entry.weight = g_fileWeight;
            } else {
                files.insert(below);
                entry.weight = g_fileWeight + std::clamp<qint64>(entry.facts.size.value_or(0), 0, g_largestWeight);
            }
        }
        plan.weight += entry.weight;
        plan.entries.push_back(std::move(entry));
        return file->skip();
    });
    if (!walked || !orderFree || files.intersects(folders) || plan.entries.size() != plan.spans.size())
        return std::nullopt;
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
            sum >= plan.weight / runs * qint64(starts.size()))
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
    // A run read or wrote otherwise than the one-thread walk would: that walk takes the archive.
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

// Checks, from the file itself, that the headers a run reads are those the directory lists.
class PlaceCheck
{
public:
    PlaceCheck(const QString& archivePath, const Plan& plan) : m_file(archivePath), m_plan(plan)
    {
        m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Whether the header the walk noted at `noted` is entry `index`'s: the reader notes a header's place where the
    // entry before it ended, before it reads that entry's data descriptor (at most 24 bytes) when it was skipped,
    // and then looks for the next header's signature from there. So the entry before must end, by the directory,
    // no more than a descriptor before this one's header, and no signature may stand between.
    bool isListed(size_t index, qint64 noted)
    {
        const qint64 offset = m_plan.spans[index].offset;
        const qint64 from = index > 0 ? std::min(noted, dataEnd(index - 1)) : noted;
        if (from < 0 || from > offset || offset - from > g_longestDescriptor + (index > 0 ? 0 : offset))
            return false;
        if (!m_file.seek(from))
            return false;
        const QByteArray bytes = m_file.read(offset - from + g_localHeaderSize);
        return bytes.size() == offset - from + g_localHeaderSize && bytes.indexOf(signature()) == offset - from;
    }

private:
    static QByteArray signature() { return QByteArray("PK\x03\x04", 4); }

    // Where entry `index`'s data ends by the directory, or -1 when that cannot be read.
    qint64 dataEnd(size_t index)
    {
        const ZipEntrySpan& span = m_plan.spans[index];
        if (!m_file.seek(span.offset))
            return -1;
        const QByteArray header = m_file.read(g_localHeaderSize);
        if (header.size() != g_localHeaderSize)
            return -1;
        const auto le16 = [&header](int at) { return qint64(uchar(header[at]) | uchar(header[at + 1]) << 8); };
        return span.offset + g_localHeaderSize + le16(26) + le16(28) + span.compressedSize;
    }

    QFile m_file;
    const Plan& m_plan;
};

// Writes the files in [begin, end) from a walk of its own that starts at the first entry's local header, and checks
// that the next run's first header follows where it should. Only plain files are written here, straight below the
// target: the disk writer sets the umask while it writes a header, which would reach the files other runs make
// meanwhile.
void writeRun(const ArchiveReader& reader,
              Plan& plan,
              size_t begin,
              size_t end,
              const QString& root,
              ExtractionSteps::Guard& guard,
              RunsState& state)
{
    ArchiveReader walker(reader.getZipName(), reader.blockSize(), ArchiveReader::Reading::ZipStreaming);
    const qint64 start = plan.spans[begin].offset;
    walker.startAt(start);
    PlaceCheck places(reader.getZipName(), plan);
    Platform::ConfinedFolder folder(root);
    size_t index = begin;
    const bool walked = walker.parse([&](ArchiveReader::File* file, bool& stop) {
        stop = index > end || index == plan.entries.size() || state.stopping();
        if (stop)
            return true;
        PlannedEntry& entry = plan.entries[index];
        stop = !places.isListed(index, start + file->headerPosition()) || file->filename() != entry.name;
        if (stop) {
            state.fallBack();
            return true;
        }
        stop = index == end;
        if (stop)
            return true;
        stop = guard.cancelled();
        if (stop) {
            state.cancel();
            return true;
        }
        guard.entryRead();
        if (entry.place)
            guard.unpacking(qsizetype(index), entry.place->relativeName);
        if (entry.place && !entry.isFolder) {
            const Header header = ArchiveReader::File::headerOf(entry.name, entry.facts);
            file->useHeader(header.get());
            qint64 dataBytes = 0;
            const auto written = file->writeFileBelow(
                folder, entry.place->belowTarget,
                [&guard](qint64 size, QString& stopReason) { return guard.beforeBlock(size, stopReason); }, &dataBytes);
            stop = written != ArchiveReader::File::FolderWrite::Written;
            // A stop of the guard's is the extraction's error; anything else the one-thread walk tells better,
            // or does not meet. So is data of another length than the directory's.
            if (stop && written == ArchiveReader::File::FolderWrite::Failed && guard.stopped())
                state.fail(index, ExtractionSteps::failedText(*entry.place, file));
            else if (stop || (entry.facts.size && dataBytes != *entry.facts.size))
                state.fallBack();
            entry.written = written == ArchiveReader::File::FolderWrite::Written;
            if (stop)
                return true;
        } else if (!file->skip()) {
            return false;
        }
        ++index;
        return true;
    });
    if (!walked || (index < end && !state.stopping()))
        state.fallBack();
}

// Writes the folder entries the one-thread walk would write before (or after) the files below them, in the
// archive's order, through the disk writer, on this thread alone.
bool writeFolders(Plan& plan, bool first, archive* diskWriter, const QString& root, const QString& prefix)
{
    ArchiveReader::File standIn;
    for (PlannedEntry& entry : plan.entries) {
        if (!entry.place || !entry.isFolder || entry.folderFirst != first)
            continue;
        const Header header = ArchiveReader::File::headerOf(entry.name, entry.facts);
        standIn.useHeader(header.get());
        const bool written = standIn.writeFile(diskWriter, *entry.place->destination, QDir(root), false, prefix);
        standIn.useHeader(nullptr);
        if (!written)
            return false;
        entry.written = true;
    }
    return true;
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
    // The directory at a zip's end says where its entries lie; with the file's size that tells most small archives
    // without a walk.
    std::optional<std::vector<ZipEntrySpan>> spans = zipEntrySpans(reader.getZipName());
    if (!spans || qsizetype(spans->size()) > g_mostEntries ||
        QFileInfo(reader.getZipName()).size() + qint64(spans->size()) * g_fileWeight < 2 * hooks.bytesPerThread)
        return std::nullopt;
    std::optional<Plan> plan = planEntries(reader, std::move(*spans), prefix, root, hooks, guard);
    if (!plan)
        return std::nullopt;
    const qsizetype runs =
        std::min<qint64>({Platform::workPool()->maxThreadCount() + 1, g_mostRuns, plan->weight / hooks.bytesPerThread});
    if (runs < 2)
        return std::nullopt;
    const std::vector<size_t> starts = runStarts(*plan, runs);
    RunsState state;
    ExtractionOutcome outcome;
    outcome.writers = int(starts.size() - 1);
    outcome.regularFiles = plan->regularFiles;
    {
        // Its folders' times are set as it closes, after every file below them was made or removed again.
        const DiskWriter diskWriter = ArchiveWriter::createDiskWriter();
        if (!writeFolders(*plan, true, diskWriter.get(), root, prefix))
            state.fallBack();
        else
            runInPartsOnWorkPool(qsizetype(starts.size() - 1), [&](qsizetype run) {
                writeRun(reader, *plan, starts[run], starts[run + 1], root, guard, state);
            });
        if (!state.stopping() && !writeFolders(*plan, false, diskWriter.get(), root, prefix))
            state.fallBack();
        for (const PlannedEntry& entry : plan->entries)
            if (entry.written)
                outcome.written.append(*entry.place->destination);
        if (state.stopping())
            ExtractionSteps::removeWritten(outcome.written);
    }
    outcome.bytesWritten = guard.bytesWritten();
    if (state.fallingBack()) {
        qCDebug(archiveLogC) << "Extracting" << reader.getZipName() << "again with one thread";
        guard.forgetWrites();
        return std::nullopt;
    }
    if (state.failed()) {
        outcome.written.clear();
        outcome.error = state.error().isEmpty() ? ExtractionSteps::unreadableText(reader.getZipName()) : state.error();
    }
    return outcome;
}

}  // namespace OvxZip
