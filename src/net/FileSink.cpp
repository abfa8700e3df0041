#include "FileSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>

#include "base/LoggingCategories.h"
#include "filesystem/FileIO.h"
#include "net/CommitQueue.h"

namespace Net {
namespace {
QString fileSinkText(const char* text)
{
    return QCoreApplication::translate("Net::FileSink", text);
}
}  // namespace

FileSink::FileSink(const QString& target) : m_filename(target) {}

FileSink::~FileSink() = default;

void FileSink::dropSaveFile()
{
    if (m_output)
        m_output->cancelWriting();
    m_output.reset();
}

Task::State FileSink::init(QNetworkRequest& request)
{
    const Task::State cacheAnswer = initCache(request);
    if (cacheAnswer != Task::State::Running)
        return cacheAnswer;

    m_committed = false;
    if (m_filename.isEmpty()) {
        // A cache path that would have left its base folder has no target at all.
        qCCritical(taskNetLogC) << "Refusing to download without a safe target path";
        m_failReason = fileSinkText("Invalid download target");
        return Task::State::Failed;
    }

    m_wroteAnyData = false;
    dropSaveFile();
    m_output = std::make_unique<StagedFile>(m_filename, commitSync());
    // The folder usually exists already: make it only when the temporary file cannot be created.
    if (!m_output->open(QIODevice::WriteOnly) && !QFileInfo(m_filename).absoluteDir().exists()) {
        if (!FS::ensureFilePathExists(m_filename)) {
            qCCritical(taskNetLogC) << "Could not create folder for " + m_filename;
            m_failReason = fileSinkText("Could not create folder");
            m_output.reset();
            return Task::State::Failed;
        }
        m_output->open(QIODevice::WriteOnly);
    }
    if (!m_output->isOpen()) {
        m_failReason = fileSinkText("Could not open %1 for writing: %2").arg(m_filename, m_output->errorString());
        qCCritical(taskNetLogC) << m_failReason;
        m_output.reset();
        return Task::State::Failed;
    }
    if (!initAllValidators(request)) {
        m_failReason = fileSinkText("Failed to initialize validators");
        dropSaveFile();
        return Task::State::Failed;
    }
    return Task::State::Running;
}

Task::State FileSink::write(QByteArray& data)
{
    if (m_output && writeAllValidators(data) && m_output->write(data) == data.size()) {
        m_wroteAnyData = true;
        return Task::State::Running;
    }
    const QString cause = m_output && m_output->error() != QFileDevice::NoError ? m_output->errorString()
                                                                                : fileSinkText("Validators failed");
    m_failReason = fileSinkText("Failed writing into %1: %2").arg(m_filename, cause);
    qCCritical(taskNetLogC) << m_failReason;
    dropSaveFile();
    m_wroteAnyData = false;
    return Task::State::Failed;
}

Task::State FileSink::abort()
{
    dropSaveFile();
    abortAllValidators();
    return Task::State::Failed;
}

Task::State FileSink::finalize(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 304 and other answers without a body leave the target as it is.
    if (status == 200 || status == 203 || m_wroteAnyData) {
        if (!m_output || !finalizeAllValidators(reply)) {
            m_failReason = fileSinkText("Failed to finalize validators");
            dropSaveFile();
            return Task::State::Failed;
        }
        const bool batched = m_commits && commitSync() == StagedFile::Sync::BeforeRename;
        if (!(batched ? m_output->finishWriting() : m_output->commit())) {
            m_failReason = fileSinkText("Failed to commit changes to %1: %2").arg(m_filename, m_output->errorString());
            qCCritical(taskNetLogC) << m_failReason;
            dropSaveFile();
            return Task::State::Failed;
        }
        if (batched)
            m_commits->add(std::move(m_output));
        m_committed = true;
    }
    dropSaveFile();
    return finalizeCache(reply);
}

void FileSink::setCommitQueue(CommitQueue* queue)
{
    m_commits = queue;
}

bool FileSink::hasLocalData()
{
    const QFileInfo info(m_filename);
    return info.exists() && info.size() != 0;
}
}  // namespace Net
