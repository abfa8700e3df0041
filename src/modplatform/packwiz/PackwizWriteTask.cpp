#include "PackwizWriteTask.h"

#include <algorithm>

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
            written->reserve(records.size());
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (stop->load())
                    break;
                written->append(stored.at(i) ? Packwiz::V1::getIndexForMod(folder, records.at(i).first.slug, platforms)
                                             : Packwiz::V1::Mod());
                // The file changed while its record was written.
                if (stored.at(i) && sources.at(i).at(chosen->at(i)).facts.changedOnDisk())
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
