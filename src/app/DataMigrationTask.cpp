#include "DataMigrationTask.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include "filesystem/ConfinedPath.h"

DataMigrationTask::DataMigrationTask(const QString& sourcePath,
                                     const QString& targetPath,
                                     std::function<bool(const QString&)> matcher)
    : Task(true), m_matcher(std::move(matcher)), m_copy(sourcePath, targetPath)
{
    // Links inside the old installation may point anywhere; only what really lies inside it is copied.
    m_copy.setMatcher([sourcePath, matcher = m_matcher](const QString& relative) {
        return matcher(relative) && FS::ConfinedPath(sourcePath, relative, FS::ConfinedPath::ResolveLinks).isValid();
    });
    m_copy.setMatcherIsAllowList(true);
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
    m_work.start([this](std::stop_token, PoolReporter&) { return m_copy(true); },
                 [this](const PoolOutcome<bool>& outcome) { dryRunFinished(outcome); });
}

void DataMigrationTask::dryRunFinished(const PoolOutcome<bool>& outcome)
{
    if (m_work.endStoppedOrThrown(outcome))
        return;
    if (!outcome.value) {
        emitFailed(tr("Failed to scan source path."));
        return;
    }
    m_work.start([this, toCopy = m_copy.copiedCount()](std::stop_token,
                                                       PoolReporter& report) { return copyFiles(toCopy, report); },
                 [this](const PoolOutcome<bool>& outcome) { copyFinished(outcome); });
}

bool DataMigrationTask::copyFiles(qint64 toCopy, PoolReporter& report)
{
    qint64 copied = 0;
    // The copy reports on this worker thread; the reporter carries it over to the task's thread.
    const QMetaObject::Connection connection =
        connect(&m_copy, &FS::copy::fileCopied, [&copied, toCopy, &report](const QString& relativeName) {
            report.setProgress(++copied, toCopy);
            report.setStatus(copyingStatus(relativeName));
        });
    const auto disconnectAfter = qScopeGuard([&connection] { disconnect(connection); });
    return m_copy(false);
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
