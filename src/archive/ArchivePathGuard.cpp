/*
 * Turns an archive's name into a cleaned absolute path and returns it only if it lies below the
 * root. The comparison works on text alone.
 */
#include "ArchivePathGuard.h"

#include <QDir>

namespace OvxZip {

bool isStrictlyInside(const QString& cleanRoot, const QString& cleanPath)
{
    if (cleanRoot.isEmpty() || cleanPath.isEmpty())
        return false;
    if (cleanRoot.endsWith('/'))
        return cleanPath.size() > cleanRoot.size() && cleanPath.startsWith(cleanRoot);
    // The separator test keeps siblings out: for the root /a/b, /a/b/c passes and /a/bcd does not.
    return cleanPath.size() > cleanRoot.size() + 1 && cleanPath.at(cleanRoot.size()) == '/' &&
           cleanPath.startsWith(cleanRoot);
}

std::optional<QString> confinedPath(const QString& root, const QString& name, bool allowRoot)
{
    const QString normalized = QDir::fromNativeSeparators(name);
    const bool driveLetter = normalized.size() >= 2 && normalized.at(1) == ':' && normalized.at(0).isLetter();
    if (normalized.startsWith('/') || driveLetter)
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    // Cleaning resolves the dots: below /x, a/../b gives /x/b, but ../b gives /b and is refused.
    const QString place = QDir::cleanPath(cleanRoot + '/' + normalized);
    if (isStrictlyInside(cleanRoot, place) || (allowRoot && place == cleanRoot))
        return place;
    return std::nullopt;
}

}  // namespace OvxZip
