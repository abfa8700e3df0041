#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "modpacks/atlauncher/ATLPackManifest.h"

// The rules an ATLauncher pack install applies to the manifest's mods, libraries and keep/delete lists,
// apart from the downloads themselves.
namespace ATLauncher {

// The file a mod is kept under in the download cache: its file's base name, the digest, its suffix, so
// two versions of one file never share a cache entry.
QString modCacheName(const VersionMod& mod);

// The folder below the game folder that receives a mod of `type` ("mods/1.7.10" for a 1.7.10 dependency).
// Empty for a type that places nothing itself; nothing for a type the launcher does not know.
std::optional<QString> folderForModType(ModType type, const QString& minecraft);

// Why a mod of the manifest may not be installed (its file name, digest or address could name something
// outside the instance or an unchecked source); empty when it may.
QString modEntryProblem(const VersionMod& mod, const QString& minecraft);

// True when `relative`, joined to `base`, does not lie strictly below it.
bool isPathTraversal(const QString& base, const QString& relative);

// The Maven coordinate of a pack library, from its path on the download host or its file name.
QString detectLibrary(const VersionLibrary& library);
// The LiteLoader version of a known LiteLoader jar's MD5, empty for any other digest.
QString liteLoaderVersion(const QString& md5);

// The tweak classes of an argument string that `known` (those of the extra components) does not hold yet.
QStringList tweakClassesFrom(const QString& arguments, const QStringList& known);

// Everything below the game folder that a reinstall deletes: the contents of the delete folders and the
// delete files, except what a keep rule protects. A folder that holds a kept file is entered instead of
// deleted, and nothing outside the game folder is ever named.
QSet<QString> pathsToDelete(const QString& gameFolder, const PackVersion& version);

}  // namespace ATLauncher
