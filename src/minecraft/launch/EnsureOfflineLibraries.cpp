/*
 * Collects the profile's library files and native jars, has missingOf() look for them on the pool,
 * and lets finish() end the step with the outcome. The list is built before the pool run, so the
 * worker handles plain paths and never the instance.
 */
#include "EnsureOfflineLibraries.h"

#include <QFileInfo>

#include "minecraft/MinecraftInstance.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"
#include "versionmodel/LaunchProfile.h"

namespace {
// On the pool: the files of the list that are not on disk, in its order.
QStringList missingOf(const QStringList& files)
{
    MainThreadCheck::warnIfMain("a look for every library file");
    QStringList missing;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            missing.append(file);
    }
    return missing;
}
}  // namespace

void EnsureOfflineLibraries::executeTask()
{
    const auto profile = m_instance->getPackProfile()->getProfile();
    QStringList files;
    // Without a profile the list stays empty, nothing counts as missing and the step succeeds.
    if (profile) {
        QStringList nativeJars;
        profile->getLibraryFiles(m_instance->runtimeContext(), files, nativeJars, m_instance->getLocalLibraryPath(),
                                 m_instance->binRoot(), false);
        // The native jars come back in a list of their own and are needed on disk just as much.
        files += nativeJars;
    }
    runOnPoolFor(
        this, [files] { return missingOf(files); }, [this](const QStringList& missing) { finish(missing); });
}

void EnsureOfflineLibraries::finish(const QStringList& missing)
{
    // An aborted launch has moved on.
    if (!isRunning())
        return;
    if (missing.isEmpty()) {
        emitSucceeded();
        return;
    }
    emit logLine("Missing libraries:", MessageLevel::Error);
    // Names each missing file before failing, so the player sees the whole gap at once.
    for (const QString& file : missing)
        emit logLine("  " + file, MessageLevel::Error);
    emit logLine(tr("\nThis instance cannot be launched because some libraries are missing or have not been "
                    "downloaded yet. Please try again in online mode with a working Internet connection"),
                 MessageLevel::Fatal);
    emitFailed(tr("Required libraries are missing"));
}
