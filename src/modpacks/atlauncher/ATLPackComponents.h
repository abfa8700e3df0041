#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "modpacks/atlauncher/ATLPackManifest.h"
#include "versionfiles/GradleSpecifier.h"

class PackProfile;
namespace Meta {
class Version;
class VersionList;
}  // namespace Meta

// The components an ATLauncher pack install writes besides the game and its loader: one carrying the
// pack's own libraries and one carrying its main class and tweak classes, each with a patch file.
namespace ATLauncher {

using ExtraComponents = QMap<QString, std::shared_ptr<Meta::Version>>;

// A pack library the mod download fetches (checked by its MD5) into `localPath`.
struct PlannedLibrary
{
    GradleSpecifier name;
    QString url;
    QString localPath;
};

// What the downloaded library file holds, for the component's download entry.
struct LibraryDigest
{
    QString sha1;
    qint64 size = 0;
};

// The coordinates of the libraries that the game version and the extra components already bring.
QList<GradleSpecifier> providedLibraries(const ExtraComponents& extras, const std::shared_ptr<Meta::Version>& game);
// True when `provided` holds the library in the same or an older version; the last match decides.
bool isProvided(const GradleSpecifier& library, const QList<GradleSpecifier>& provided);

// The loader version the manifest's "latest" or "recommended" flag picks from a loaded list; empty when
// none fits the game version (Fabric versions fit any).
QString pickLoaderVersion(const Meta::VersionList& list, const VersionLoader& loader, const QString& minecraft);

// Appends a component of a new uid, when there is a library; its patch file is written on the pool before the
// list's next save, which fails with it. `digests` pairs with `libraries`. False when it could not be listed.
bool addLibrariesComponent(PackProfile& profile,
                           const QString& name,
                           const QList<PlannedLibrary>& libraries,
                           const QList<LibraryDigest>& digests);
// The same for the manifest's main class and tweak classes, leaving out what an extra component sets.
bool addPackComponent(PackProfile& profile,
                      const QString& name,
                      const PackVersion& version,
                      const ExtraComponents& extras);

}  // namespace ATLauncher
