#include "UpdateClaim.h"

#include <QDir>
#include <QFileInfo>

#include "platform/LockedFile.h"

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

UpdateClaim::~UpdateClaim() = default;
