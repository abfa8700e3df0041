#include "MetaEntry.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include "filesystem/PathUtils.h"

namespace {
bool metaEntryIsPlainRelativePath(const QString& path)
{
    const QString slashed = QString(path).replace('\\', '/');
    if (slashed.isEmpty() || slashed.startsWith('/') || QDir::isAbsolutePath(slashed))
        return false;
    static const QRegularExpression driveLetter("^[A-Za-z]:");
    if (driveLetter.match(slashed).hasMatch())
        return false;
    const QStringList parts = slashed.split('/');
    return !parts.contains("..");
}
}  // namespace

bool MetaEntry::isConfinedRelativePath(const QString& relativePath)
{
    return metaEntryIsPlainRelativePath(relativePath) &&
           metaEntryIsPlainRelativePath(QUrl::fromPercentEncoding(relativePath.toUtf8()));
}

QString MetaEntry::getFullPath() const
{
    if (m_basePath.isEmpty() || !isConfinedRelativePath(m_relativePath))
        return {};
    const QString full = FS::PathCombine(m_basePath, m_relativePath);
    if (!full.startsWith(QDir::cleanPath(m_basePath) + '/'))
        return {};
    return full;
}
