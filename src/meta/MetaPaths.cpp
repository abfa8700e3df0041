/*
 * Builds paths that stay below a folder, checking each component first and the joined result
 * again.
 */
#include "MetaPaths.h"

#include <QDir>

namespace Meta {
bool isSafePathComponent(const QString& component)
{
    if (component.isEmpty() || component == "." || component == "..")
        return false;
    for (const QChar c : component) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString confinedPath(const QString& folder, const QString& relativePath)
{
    // Empty parts are kept by split, so a leading, trailing or doubled slash is refused: a//b has
    // an empty middle part.
    const QStringList parts = relativePath.split('/');
    for (const QString& part : parts)
        if (!isSafePathComponent(part))
            return {};
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString joined = QDir::cleanPath(root + '/' + relativePath);
    // The added slash keeps /a-b from passing as inside /a.
    if (!joined.startsWith(root + '/'))
        return {};
    return joined;
}
}  // namespace Meta
