#include "UpdateClaim.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FileFacts.h"
#include "platform/LockedFile.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "util/MainThreadCheck.h"

const QString UpdateClaim::fileName = QStringLiteral("claim");

UpdateClaim::UpdateClaim(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString path = QDir(folder).filePath(fileName);
    // A claim that is a link was put there by someone else: opened, it would make a file where it leads.
    if (QFileInfo(path).isSymLink())
        return;
    auto file = std::make_unique<LockedFile>(path);
    if (file->open(QIODevice::ReadWrite) && file->lock(LockedFile::WriteLock, false))
        m_file = std::move(file);
}

UpdateClaim::~UpdateClaim()
{
    // The folder goes with the update's end, the claim's file with it: its last close then frees it, which waits on
    // the disk's journal, so the window's thread lets the pool close it. A claim still named is let go at once.
    if (m_file && MainThreadCheck::onMainThread() && Platform::hasNoName(int(m_file->handle())))
        PoolHandOff::startDetached(Platform::workPool(),
                                   [file = std::shared_ptr<LockedFile>(std::move(m_file))]() mutable { file.reset(); });
}
