#include "PackwizWriteTask.h"

PackwizWriteTask::PackwizWriteTask(QDir index, QList<Record> records, ModPlatform::PlatformRegistry platforms)
    : Task(true), m_index(std::move(index)), m_records(std::move(records)), m_platforms(std::move(platforms))
{}

void PackwizWriteTask::executeTask()
{
    m_work.start(
        [folder = m_index, records = m_records, platforms = m_platforms](std::stop_token stop, PoolReporter& reporter) {
            reporter.setProgress(0, records.size());
            // All records go out in one run of writes, which syncs the disk once for many files.
            QList<Packwiz::V1::Mod> valid;
            QList<qsizetype> validAt;
            for (qsizetype i = 0; i < records.size(); ++i) {
                Packwiz::V1::Mod record =
                    Packwiz::V1::createModFormat(folder, records.at(i).first, records.at(i).second, platforms);
                if (!record.isValid())
                    continue;
                valid.append(std::move(record));
                validAt.append(i);
            }
            QList<bool> stored(records.size(), false);
            if (!stop.stop_requested()) {
                const QList<bool> results = Packwiz::V1::updateModIndexes(folder, valid, platforms);
                for (qsizetype i = 0; i < validAt.size(); ++i)
                    stored[validAt.at(i)] = results.at(i);
            }
            QList<Packwiz::V1::Mod> written;
            written.reserve(records.size());
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (stop.stop_requested())
                    break;
                written.append(stored.at(i) ? Packwiz::V1::getIndexForMod(folder, records.at(i).first.slug, platforms)
                                            : Packwiz::V1::Mod());
                reporter.advanceProgress();
            }
            return written;
        },
        [this](PoolOutcome<QList<Packwiz::V1::Mod>> outcome) {
            if (m_work.endStoppedOrThrown(outcome))
                return;
            m_written = std::move(outcome.value);
            emitSucceeded();
        });
}

bool PackwizWriteTask::abort()
{
    return m_work.requestStop();
}
