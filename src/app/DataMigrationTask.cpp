#include "DataMigrationTask.h"

#include <QDir>
#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileCopy.h"

namespace {
// Each run on the pool builds its own copy, so the task's thread shares nothing with the worker.
void copyOnly(FS::copy& copy, const FS::PathMatcher& matcher)
{
    copy.setMatcher(matcher);
    copy.setMatcherIsAllowList(true);
}
}  // namespace

DataMigrationTask::DataMigrationTask(const QString& sourcePath,
                                     const QString& targetPath,
                                     std::function<bool(const QString&)> matcher)
    : Task(true), m_sourcePath(sourcePath), m_targetPath(targetPath)
{
    // Links inside the old installation may point anywhere; only what really lies inside it is copied.
    m_matcher = [sourcePath, matcher = std::move(matcher)](const QString& relative) {
        return matcher(relative) && FS::ConfinedPath(sourcePath, relative, FS::ConfinedPath::ResolveLinks).isValid();
    };
}

QString DataMigrationTask::copyingStatus(const QString& relativeName)
{
    QString shown = relativeName;
    if (shown.size() > 50)
        shown = shown.left(20) + QChar(0x2026) + shown.right(29);
    return tr("Copying %1…").arg(shown);
}

void DataMigrationTask::executeTask()
{
    setStatus(tr("Scanning files..."));
    m_work.start(
        [source = m_sourcePath, target = m_targetPath, matcher = m_matcher](std::stop_token, PoolReporter&) -> Scan {
            FS::copy copy(source, target);
            copyOnly(copy, matcher);
            if (!copy(true))
                return std::nullopt;
            return copy.copiedCount();
        },
        [this](const PoolOutcome<Scan>& outcome) { dryRunFinished(outcome); });
}

void DataMigrationTask::dryRunFinished(const PoolOutcome<Scan>& outcome)
{
    if (m_work.endStoppedOrThrown(outcome))
        return;
    if (!outcome.value) {
        emitFailed(tr("Failed to scan source path."));
        return;
    }
    m_work.start(
        [source = m_sourcePath, target = m_targetPath, matcher = m_matcher, toCopy = *outcome.value,
         sync = m_copiedFilesSync](std::stop_token, PoolReporter& report) {
            FS::copy copy(source, target);
            copyOnly(copy, matcher);
            // Success marks the migration done for good: the copies are on disk before it.
            copy.syncCopies(sync);
            qint64 copied = 0;
            // The copy reports on this worker thread; the reporter carries it over to the task's thread.
            QObject::connect(&copy, &FS::copy::fileCopied, [&copied, toCopy, &report](const QString& relativeName) {
                report.setProgress(++copied, toCopy);
                report.setStatus(copyingStatus(relativeName));
            });
            return copy(false);
        },
        [this](const PoolOutcome<bool>& outcome) { copyFinished(outcome); });
}

void DataMigrationTask::copyFinished(const PoolOutcome<bool>& outcome)
{
    if (m_work.endStoppedOrThrown(outcome))
        return;
    if (!outcome.value) {
        emitFailed(tr("Some paths could not be copied!"));
        return;
    }
    emitSucceeded();
}
