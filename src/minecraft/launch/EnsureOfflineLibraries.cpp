#include "EnsureOfflineLibraries.h"

#include <QFileInfo>

#include "minecraft/MinecraftInstance.h"
#include "versionmodel/LaunchProfile.h"

void EnsureOfflineLibraries::executeTask()
{
    const auto profile = m_instance->getPackProfile()->getProfile();
    QStringList files;
    if (profile) {
        QStringList nativeJars;
        profile->getLibraryFiles(m_instance->runtimeContext(), files, nativeJars, m_instance->getLocalLibraryPath(),
                                 m_instance->binRoot(), false);
        files += nativeJars;
    }
    QStringList missing;
    for (const QString& file : std::as_const(files)) {
        if (!QFileInfo::exists(file))
            missing.append(file);
    }
    if (missing.isEmpty()) {
        emitSucceeded();
        return;
    }
    emit logLine("Missing libraries:", MessageLevel::Error);
    for (const QString& file : std::as_const(missing))
        emit logLine("  " + file, MessageLevel::Error);
    emit logLine(tr("\nThis instance cannot be launched because some libraries are missing or have not been "
                    "downloaded yet. Please try again in online mode with a working Internet connection"),
                 MessageLevel::Fatal);
    emitFailed(tr("Required libraries are missing"));
}
