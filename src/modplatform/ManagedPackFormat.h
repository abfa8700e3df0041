#pragma once

#include <QString>
#include <functional>

#include "modplatform/ModIndex.h"
#include "modplatform/ResourceAPI.h"
#include "tasks/Task.h"

namespace ModPlatform {
// How the instance page of a pack installed from a platform follows the pack: its versions come from the
// platform's client. The texts are untranslated, in the "PlatformManagedPackPage" context.
struct ManagedPackFormat
{
    // The instance's managed pack type that names the platform.
    QString type;
    QString helpPage;
    // The site's address of a project, the project id left off.
    QString projectPage;
    // Whether an update renames the instance after the new version.
    bool namedAfterVersion = false;
    // The kind of archive an update may come from, and its file patterns.
    const char* updateFileKind = nullptr;
    QString updateFilePatterns;
    // What the changelog shows while the versions load, if anything.
    const char* loadingNote = nullptr;
    // Whether a version is the one installed, told by the instance's managed pack version id and name.
    std::function<bool(const IndexedVersion& version, const QString& installedId, const QString& installedName)>
        isInstalled;
    // Asks the platform's client for the changelog of a version, which may answer nothing; null: each version
    // brings its changelog as Markdown.
    std::function<Task::Ptr(const ResourceAPI& api,
                            const IndexedPack& pack,
                            const IndexedVersion& version,
                            ResourceAPI::Callback<QString> callbacks)>
        requestChangelog;
};
}  // namespace ModPlatform
