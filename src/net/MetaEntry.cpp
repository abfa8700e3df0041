#include "MetaEntry.h"

#include <QUrl>

#include "filesystem/ConfinedPath.h"
#include "platform/FileFacts.h"
#include "util/MainThreadCheck.h"

bool MetaEntry::isConfinedRelativePath(const QString& relativePath)
{
    // The path may end up in a URL or be decoded on the way, so the decoded form must pass too.
    return FS::ConfinedPath::checkRelative(relativePath) == FS::ConfinedPath::Refusal::None &&
           FS::ConfinedPath::checkRelative(QUrl::fromPercentEncoding(relativePath.toUtf8())) ==
               FS::ConfinedPath::Refusal::None;
}

QString MetaEntry::getFullPath() const
{
    if (!isConfinedRelativePath(m_relativePath))
        return {};
    return FS::ConfinedPath(m_basePath, m_relativePath).path();
}

qint64 MetaEntry::fileModifiedMSecs(const QString& path)
{
    MainThreadCheck::warnIfMain("cached file's time");
    // The same milliseconds QFileInfo reports, without a time zone conversion per file.
    const auto facts = Platform::fileFacts(path);
    if (!facts)
        return 0;
    return facts->modified.seconds * 1000 + facts->modified.nanoseconds / 1000000;
}
