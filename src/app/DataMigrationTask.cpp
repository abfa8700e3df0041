#include "DataMigrationTask.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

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

DataMigrationTask::~DataMigrationTask()
{
    // The runs use this object's copy operation.
    m_copyFuture.waitForFinished();
}

QString DataMigrationTask::copyingStatus(const QString& relativeName)
{
    QString shown = relativeName;
    if (shown.size() > 50)
        shown = shown.left(20) + QChar(0x2026) + shown.right(29);
    return tr("Copying %1…").arg(shown);
}

void DataMigrationTask::watch(void (DataMigrationTask::*finished)(), void (DataMigrationTask::*cancelled)())
{
    connect(&m_copyFutureWatcher, &QFutureWatcher<bool>::finished, this, finished);
    connect(&m_copyFutureWatcher, &QFutureWatcher<bool>::canceled, this, cancelled);
    m_copyFutureWatcher.setFuture(m_copyFuture);
}

void DataMigrationTask::executeTask()
{
    setStatus(tr("Scanning files..."));
    m_copyFuture = QtConcurrent::run(QThreadPool::globalInstance(), [this] { return m_copy(true); });
    watch(&DataMigrationTask::dryRunFinished, &DataMigrationTask::dryRunAborted);
}

void DataMigrationTask::dryRunFinished()
{
    m_copyFutureWatcher.disconnect(this);
    if (!m_copyFuture.isValid() || !m_copyFuture.result()) {
        emitFailed(tr("Failed to scan source path."));
        return;
    }
    m_toCopy = m_copy.copiedCount();
    m_copied = 0;
    // The copy reports from its worker thread; progress is written here, on the task's own thread.
    connect(
        &m_copy, &FS::copy::fileCopied, this,
        [this](const QString& relativeName) {
            setProgress(++m_copied, m_toCopy);
            setStatus(copyingStatus(relativeName));
        },
        Qt::QueuedConnection);
    m_copyFuture = QtConcurrent::run(QThreadPool::globalInstance(), [this] { return m_copy(false); });
    watch(&DataMigrationTask::copyFinished, &DataMigrationTask::copyAborted);
}

void DataMigrationTask::copyFinished()
{
    m_copyFutureWatcher.disconnect(this);
    disconnect(&m_copy, nullptr, this, nullptr);
    if (!m_copyFuture.isValid() || !m_copyFuture.result()) {
        emitFailed(tr("Some paths could not be copied!"));
        return;
    }
    emitSucceeded();
}

void DataMigrationTask::dryRunAborted()
{
    emitAborted();
}

void DataMigrationTask::copyAborted()
{
    emitAborted();
}
