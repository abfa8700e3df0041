#include "PackwizWriteTask.h"

#include <algorithm>
#include <vector>

#include "tasks/PoolWork.h"

namespace {
// The parts the records are read back in side by side, each of at least so many records.
constexpr qsizetype s_readBackParts = 4;
constexpr qsizetype s_recordsPerReadBackPart = 16;
}  // namespace

PackwizWriteTask::PackwizWriteTask(QDir index,
                                   QList<Record> records,
                                   ModPlatform::PlatformRegistry platforms,
                                   SerialPoolQueue diskChanges,
                                   QList<QList<Source>> sources)
    : Task(true)
    , m_index(std::move(index))
    , m_records(std::move(records))
    , m_platforms(std::move(platforms))
    , m_sources(std::move(sources))
    , m_diskChanges(std::move(diskChanges))
{}

void PackwizWriteTask::executeTask()
{
    auto written = std::make_shared<QList<Packwiz::V1::Mod>>();
    auto chosen = std::make_shared<QList<qsizetype>>(m_records.size(), -1);
    auto changed = std::make_shared<QList<bool>>(m_records.size(), false);
    m_diskChanges.run(
        this,
        [folder = m_index, records = m_records, platforms = m_platforms, sources = m_sources, stop = m_stop, written,
         chosen, changed] {
            // All records go out in one run of writes, which syncs the disk once for many files.
            QList<Packwiz::V1::Mod> valid;
            QList<qsizetype> validAt;
            for (qsizetype i = 0; i < records.size(); ++i) {
                // A file that went or changed since it was hashed would get the old bytes' record.
                const QList<Source> copies = sources.value(i);
                const auto unchanged = std::find_if(copies.cbegin(), copies.cend(),
                                                    [](const Source& copy) { return !copy.facts.changedOnDisk(); });
                if (unchanged == copies.cend()) {
                    (*changed)[i] = true;
                    continue;
                }
                (*chosen)[i] = unchanged - copies.cbegin();
                ModPlatform::IndexedVersion version = records.at(i).second;
                version.fileName = unchanged->fileName;
                Packwiz::V1::Mod record = Packwiz::V1::createModFormat(folder, records.at(i).first, version, platforms);
                if (!record.isValid())
                    continue;
                valid.append(std::move(record));
                validAt.append(i);
            }
            QList<bool> stored(records.size(), false);
            if (!stop->load()) {
                const QList<bool> results = Packwiz::V1::updateModIndexes(folder, valid, platforms);
                for (qsizetype i = 0; i < validAt.size(); ++i)
                    stored[validAt.at(i)] = results.at(i);
            }
            // Each record is read back, side by side, as the next look at the folder will find it.
            const qsizetype count = records.size();
            std::vector<Packwiz::V1::Mod> readBack(static_cast<std::size_t>(count));
            std::vector<char> changedSince(static_cast<std::size_t>(count), 0);
            forEachInPartsOnWorkPool(count, s_readBackParts, s_recordsPerReadBackPart, [&](qsizetype i) {
                if (!stored.at(i) || stop->load())
                    return;
                readBack[std::size_t(i)] = Packwiz::V1::getIndexForMod(folder, records.at(i).first.slug, platforms);
                // The file changed while its record was written.
                changedSince[std::size_t(i)] = sources.at(i).at(chosen->at(i)).facts.changedOnDisk();
            });
            if (stop->load())
                return true;
            *written = QList<Packwiz::V1::Mod>(readBack.begin(), readBack.end());
            for (qsizetype i = 0; i < count; ++i) {
                if (changedSince[std::size_t(i)])
                    (*changed)[i] = true;
            }
            return true;
        },
        [this, written, chosen, changed](bool) {
            if (m_stop->load()) {
                emitAborted();
                return;
            }
            m_written = std::move(*written);
            m_chosen = std::move(*chosen);
            m_sourcesChanged = std::move(*changed);
            setProgress(m_records.size(), m_records.size());
            emitSucceeded();
        });
}

bool PackwizWriteTask::abort()
{
    m_stop->store(true);
    return true;
}
