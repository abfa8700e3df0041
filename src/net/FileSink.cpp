#include "FileSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>

#include "base/LoggingCategories.h"
#include "filesystem/FileErrorText.h"
#include "net/CommitQueue.h"

namespace Net {
namespace {
// Bodies up to this size wait in memory for the commit queue's worker; larger ones stream into their file.
constexpr qint64 g_heldBodyLimit = 1024 * 1024;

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
    m_holding = false;
    m_held.clear();
    m_heldBytes = 0;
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
    if (holdsBody()) {
        m_holding = true;
    } else if (const Task::State opened = openOutput(); opened != Task::State::Running) {
        return opened;
    }
    if (!initAllValidators(request)) {
        m_failReason = fileSinkText("Failed to initialize validators");
        dropSaveFile();
        return Task::State::Failed;
    }
    return Task::State::Running;
}

Task::State FileSink::openOutput()
{
    m_output = std::make_unique<StagedFile>(m_filename, commitSync());
    if (m_output->openMakingFolder())
        return Task::State::Running;
    if (!QFileInfo(m_filename).absoluteDir().exists()) {
        qCCritical(taskNetLogC) << "Could not create folder for " + m_filename;
        m_failReason = fileSinkText("Could not create folder");
    } else {
        qCCritical(taskNetLogC) << "Could not open" << m_filename << "for writing:" << m_output->errorString();
        m_failReason = fileSinkText("Could not open %1 for writing: %2")
                           .arg(QFileInfo(m_filename).fileName(), FS::fileWriteErrorText(*m_output));
    }
    m_output.reset();
    return Task::State::Failed;
}

Task::State FileSink::write(QByteArray& data)
{
    if (!writeAllValidators(data)) {
        qCCritical(taskNetLogC) << "Failed writing into" << m_filename << ": Validators failed";
        m_failReason = fileSinkText("Failed writing into %1: %2")
                           .arg(QFileInfo(m_filename).fileName(), fileSinkText("Validators failed"));
        dropSaveFile();
        m_wroteAnyData = false;
        return Task::State::Failed;
    }
    if (m_holding && m_heldBytes + data.size() <= g_heldBodyLimit) {
        m_held.append(data);
        m_heldBytes += data.size();
        m_wroteAnyData = true;
        return Task::State::Running;
    }
    if (m_holding) {
        // Too large to keep: from here on the body streams into its file.
        QList<QByteArray> held = std::exchange(m_held, {});
        m_holding = false;
        m_heldBytes = 0;
        if (openOutput() != Task::State::Running) {
            m_wroteAnyData = false;
            return Task::State::Failed;
        }
        for (const QByteArray& chunk : std::as_const(held))
            m_output->write(chunk);
    }
    if (m_output && m_output->error() == QFileDevice::NoError && m_output->write(data) == data.size()) {
        m_wroteAnyData = true;
        return Task::State::Running;
    }
    const bool fileFailed = m_output && m_output->error() != QFileDevice::NoError;
    qCCritical(taskNetLogC) << "Failed writing into" << m_filename << ":"
                            << (fileFailed ? m_output->errorString() : QString("Validators failed"));
    const QString cause = fileFailed ? FS::fileWriteErrorText(*m_output) : fileSinkText("Validators failed");
    m_failReason = fileSinkText("Failed writing into %1: %2").arg(QFileInfo(m_filename).fileName(), cause);
    dropSaveFile();
    m_wroteAnyData = false;
    return Task::State::Failed;
}

QByteArray FileSink::readBody(QNetworkReply& reply)
{
    return m_holding && m_commits ? m_commits->buffers().read(reply) : Sink::readBody(reply);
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
        if (!(m_output || m_holding) || !finalizeAllValidators(reply)) {
            m_failReason = fileSinkText("Failed to finalize validators");
            dropSaveFile();
            return Task::State::Failed;
        }
        if (m_holding) {
            if (!m_commits) {
                m_failReason = fileSinkText("Failed to commit changes to %1: %2")
                                   .arg(m_filename, fileSinkText("The download ended with its job"));
                dropSaveFile();
                return Task::State::Failed;
            }
            // The queue writes, syncs and names it on the pool.
            m_commits->addBody(m_filename, std::exchange(m_held, {}));
            m_committed = true;
            dropSaveFile();
            return finalizeCache(reply);
        }
        const bool queued = batched();
        if (!(queued ? m_output->finishWriting() : m_output->commit())) {
            qCCritical(taskNetLogC) << "Failed to commit changes to" << m_filename << ":" << m_output->errorString();
            m_failReason = fileSinkText("Failed to commit changes to %1: %2")
                               .arg(QFileInfo(m_filename).fileName(), FS::fileWriteErrorText(*m_output));
            dropSaveFile();
            return Task::State::Failed;
        }
        if (queued)
            m_commits->add(std::move(m_output));
        m_committed = true;
    }
    dropSaveFile();
    return finalizeCache(reply);
}

bool FileSink::batched() const
{
    return m_commits && commitSync() == StagedFile::Sync::BeforeRename;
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
