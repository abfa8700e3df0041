#pragma once

#include <QDir>
#include <QString>

// Path helpers. Nothing here throws; failures come back as empty texts.
namespace FS {
QString PathCombine(const QString& path1, const QString& path2);
QString PathCombine(const QString& path1, const QString& path2, const QString& path3);
QString PathCombine(const QString& path1, const QString& path2, const QString& path3, const QString& path4);

QString AbsolutePath(const QString& path);
QString NormalizePath(const QString& path);
// The absolute path of an executable path, or of a bare name found on the search path (a stat per entry);
// empty when there is none. Never on the GUI thread.
QString ResolveExecutable(const QString& path);

QString RemoveInvalidFilenameChars(const QString& string, QChar replaceWith = '-');
QString RemoveInvalidPathChars(const QString& string, QChar replaceWith = '-');
QString DirNameFromString(const QString& string, const QString& inDir = ".");

int pathDepth(const QString& path);
QString pathTruncate(const QString& path, int depth);

bool checkProblemticPathJava(const QDir& folder);
QString getDesktopDir();
QString getApplicationsDir();

bool fitsInLocal8bit(const QString& string);
QString getPathNameInLocal8bit(const QString& path);
QString shortPathName(const QString& path);
}  // namespace FS
