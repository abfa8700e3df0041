#pragma once

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>

#include "resources/Mod.h"

// The mods of a folder by the cleaned absolute path of their files, so an export finds the mod of each file
// it collected by looking it up: comparing QFileInfos would resolve both paths through the disk each time.
namespace ModsByPath {

inline QString keyOf(const QFileInfo& file)
{
    return QDir::cleanPath(file.absoluteFilePath());
}

inline QHash<QString, Mod*> index(const QList<Mod*>& mods)
{
    QHash<QString, Mod*> byPath;
    byPath.reserve(mods.size());
    for (Mod* mod : mods)
        byPath.insert(keyOf(mod->fileinfo()), mod);
    return byPath;
}

}  // namespace ModsByPath
