/*
 * Loads an upload's body on the pool and stores the outcome back on the owner's thread before the
 * continuation runs. The pool side works on copies of the path and bound and touches no member.
 */
#include "net/UploadFileBody.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "filesystem/FileIO.h"
#include "tasks/GuardedPoolRun.h"
#include "tasks/Task.h"
#include "util/MainThreadCheck.h"

namespace Net {

UploadFileBody::UploadFileBody(QString path, qint64 maxBytes) : m_path(std::move(path)), m_maxBytes(maxBytes) {}

void UploadFileBody::read(Task* owner, std::function<void()> then)
{
    // Of two reads in a row, numbered 1 and 2, the first answer finds 1 != 2 and is dropped.
    const quint64 read = ++m_reads;
    runOnPoolFor(
        owner, [path = m_path, maxBytes = m_maxBytes] { return readFile(path, maxBytes); },
        [this, owner, read, then = std::move(then)](Read result) {
            // The callback uses this object but is tied to the owner, so the body must live as
            // long as the owner does.
            if (read != m_reads || !owner->isRunning())
                return;
            m_bytes = std::move(result.bytes);
            m_failure = std::move(result.failure);
            then();
        });
}

UploadFileBody::Read UploadFileBody::readFile(const QString& path, qint64 maxBytes)
{
    MainThreadCheck::warnIfMain("reading a file to upload");
    // Checked before the read, because opening the path would follow the link.
    if (QFileInfo(path).isSymLink())
        return {{},
                QCoreApplication::translate("UploadFileBody", "%1 is a link; only the file itself is sent.")
                    .arg(QFileInfo(path).fileName())};
    try {
        return {FS::readAtMost(path, maxBytes), {}};
    } catch (const FS::FileSystemException& e) {
        return {{}, e.cause()};
    }
}

}  // namespace Net
