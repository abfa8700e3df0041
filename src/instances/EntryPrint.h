#pragma once

#include <QJsonObject>
#include <QString>

// What stands at a path, told well enough to see whether it changed since an update put it there: a file by its
// size and time, a link by where it leads, a folder by what it holds. Links are never followed.
namespace EntryPrint {
// What an update that only took the entry away leaves there.
QJsonObject nothing();
// Whether `print` is nothing().
bool isNothing(const QJsonObject& print);
// What stands at `path` now.
QJsonObject of(const QString& path);
// Whether what stands at `path` is still what `expected` tells. A folder still matches while it holds nothing
// that the print does not name and no file larger than named, so a copy cut short matches and a world played in
// does not. A print of a kind this launcher does not know never matches.
bool matches(const QJsonObject& expected, const QString& path);
// Whether what stands at `path` is all of what `expected` tells: a folder holds every entry named, each file of
// its full size, and nothing else.
bool isWhole(const QJsonObject& expected, const QString& path);
}  // namespace EntryPrint
