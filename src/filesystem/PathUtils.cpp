/*
 * Joins, cuts and cleans paths as text, and looks up executables, free folder names and standard
 * folders on disk. The text helpers build on PathCombine, on splitting into folders and on one
 * shared character filter. The look-ups that may be slow warn when called on the main thread.
 * Nothing here creates or changes a file.
 */
#include "PathUtils.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "util/MainThreadCheck.h"

namespace FS {
namespace {
const QString g_badChars = QStringLiteral("<>:\"|?*\r\n!");

// Swaps character for character, so the length stays the same. With '-', "a:b/c" becomes "a-b-c"
// as a file name but "a-b/c" as a path. The replacement itself is not checked.
QString replaceInvalidChars(QString string, QChar replaceWith, bool allowSlashes)
{
    for (QChar& c : string) {
        const bool slash = c == '/' || c == '\\';
        if (c.unicode() < 0x20 || !c.isPrint() || g_badChars.contains(c) || (slash && !allowSlashes))
            c = replaceWith;
    }
    return string;
}

QStringList splitFolders(const QString& path)
{
    return QDir::fromNativeSeparators(path).split('/', Qt::SkipEmptyParts);
}
}  // namespace

// An empty side returns the other one untouched, not even cleaned. Otherwise the result is
// cleaned: "/a/b" with "../c" gives "/a/c", and "/a" with "/b" gives "/a/b", as a leading slash
// does not restart the path.
QString PathCombine(const QString& path1, const QString& path2)
{
    if (path1.isEmpty())
        return path2;
    if (path2.isEmpty())
        return path1;
    return QDir::cleanPath(path1 + '/' + path2);
}

QString PathCombine(const QString& path1, const QString& path2, const QString& path3)
{
    return PathCombine(PathCombine(path1, path2), path3);
}

QString PathCombine(const QString& path1, const QString& path2, const QString& path3, const QString& path4)
{
    return PathCombine(PathCombine(path1, path2, path3), path4);
}

// The folder that holds the path, not the path itself: "/a/b.txt" gives "/a".
QString AbsolutePath(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString NormalizePath(const QString& path)
{
    const QDir cwd = QDir::current();
    const QString cwdPath = cwd.absolutePath();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // With /a as the current folder, "/a/b/c" becomes "b/c", while "/x/y" stays absolute.
    if (absolute.startsWith(cwdPath))
        return cwd.relativeFilePath(absolute);
    return absolute;
}

QString ResolveExecutable(const QString& path)
{
    MainThreadCheck::warnIfMain("resolve an executable");
    if (path.isEmpty())
        return {};
    QString resolved = path;
    // A path with a slash is used as given, relative to the current folder; only a bare name is
    // searched for.
    if (!resolved.contains('/'))
        resolved = QStandardPaths::findExecutable(resolved);
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.exists() || !info.isExecutable())
        return {};
    return info.absoluteFilePath();
}

QString RemoveInvalidFilenameChars(const QString& string, QChar replaceWith)
{
    return replaceInvalidChars(string, replaceWith, false);
}

QString RemoveInvalidPathChars(const QString& string, QChar replaceWith)
{
    return replaceInvalidChars(string, replaceWith, true);
}

QString DirNameFromString(const QString& string, const QString& inDir)
{
    MainThreadCheck::warnIfMain("choosing a free folder name");
    const QString base = RemoveInvalidFilenameChars(string, '-');
    // Tries "World", then "World(1)", up to "World(9000)", and returns empty when all are taken.
    // The folder is not created, so the name is free only at the moment of the look.
    for (int n = 0; n <= 9000; ++n) {
        const QString candidate = n == 0 ? base : QString("%1(%2)").arg(base).arg(n);
        if (!QFileInfo::exists(PathCombine(inDir, candidate)))
            return candidate;
    }
    return {};
}

int pathDepth(const QString& path)
{
    if (path.isEmpty())
        return 0;
    // The last part is not counted: "a/b/c.txt" has depth 2. A ".." takes one off, so "../x" has
    // depth -1.
    const QStringList parts = splitFolders(QFileInfo(path).path());
    int depth = 0;
    for (const QString& part : parts) {
        if (part == "..")
            depth -= 1;
        else if (part != ".")
            depth += 1;
    }
    return depth;
}

QString pathTruncate(const QString& path, int depth)
{
    if (depth < 0 || path.isEmpty())
        return {};
    const QString parent = QFileInfo(path).path();
    // Drops one part per call until the parent is shallow enough. For "a/b/c/d.txt" at depth 1,
    // the parent "a/b/c" has depth 2, so it recurses; then "a/b" has depth 1 and is returned.
    if (depth < pathDepth(parent))
        return pathTruncate(parent, depth);

    QStringList parts = splitFolders(parent);
    // A bare name has the parent ".", which is removed so the result is empty; a path written as
    // "./x" keeps its dot.
    if (!parts.isEmpty() && parts.first() == "." && !path.startsWith('.'))
        parts.removeFirst();
    // Splitting lost the leading slash; an empty first part makes the join put it back.
    if (QDir::fromNativeSeparators(path).startsWith('/'))
        parts.prepend(QString());
    return parts.join('/');
}

bool checkProblemticPathJava(const QDir& folder)
{
    return folder.absolutePath().contains('!');
}

// Both read the user's folder list from the disk.
QString getDesktopDir()
{
    MainThreadCheck::warnIfMain("desktop folder look-up");
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString getApplicationsDir()
{
    MainThreadCheck::warnIfMain("applications folder look-up");
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

// Characters the local encoding lacks do not survive the round trip, so the texts differ.
bool fitsInLocal8bit(const QString& string)
{
    return string == QString::fromLocal8Bit(string.toLocal8Bit());
}

// shortPathName returns nothing here, so a path that does not fit comes back unchanged too.
QString getPathNameInLocal8bit(const QString& path)
{
    if (fitsInLocal8bit(path))
        return path;
    const QString shortPath = shortPathName(path);
    return shortPath.isEmpty() ? path : shortPath;
}

QString shortPathName(const QString&)
{
    // Linux file systems have no short (8.3) names.
    return {};
}
}  // namespace FS
