#include "ModMinecraftJar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/OvxZip.h"
#include "filesystem/FileIO.h"
#include "filesystem/PathUtils.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "versionmodel/LaunchProfile.h"

namespace {
// The game jar the build starts from; empty when the profile names none or its file is not on disk.
QString mainJarOf(const MinecraftInstance& instance, const LaunchProfile& profile)
{
    const Library::Ptr mainJar = profile.getMainJar();
    if (!mainJar)
        return {};
    QStringList jars, natives, natives32, natives64;
    mainJar->getApplicableFiles(instance.runtimeContext(), jars, natives, natives32, natives64,
                                instance.getLocalLibraryPath());
    const QString jar = jars.value(0);
    return !jar.isEmpty() && QFileInfo(jar).isFile() ? jar : QString();
}
}  // namespace

QString ModMinecraftJar::targetJar() const
{
    return QDir(m_instance->binRoot()).absoluteFilePath("minecraft.jar");
}

bool ModMinecraftJar::removeJar()
{
    const QString target = targetJar();
    if (QFileInfo::exists(target))
        QFile::remove(target);
    return !QFileInfo::exists(target);
}

void ModMinecraftJar::executeTask()
{
    MinecraftInstance* instance = m_instance;
    const auto profile = instance->getPackProfile()->getProfile();
    if (!profile || profile->getJarMods().isEmpty()) {
        emitSucceeded();
        return;
    }
    if (!FS::ensureFolderPathExists(instance->binRoot())) {
        emitFailed(tr("Couldn't create the bin folder for Minecraft.jar"));
        return;
    }
    const QString target = targetJar();
    if (!removeJar()) {
        emitFailed(tr("Couldn't remove stale jar file: %1").arg(target));
        return;
    }

    const QString source = mainJarOf(*instance, *profile);
    if (source.isEmpty()) {
        emit logLine("The game jar is missing; the custom Minecraft jar cannot be built.", MessageLevel::Error);
        emitFailed(tr("Failed to create the custom Minecraft jar file."));
        return;
    }
    // A jar mod whose file is gone leaves the rest working rather than stopping the launch.
    QList<OvxZip::JarModSource> mods;
    for (const QString& file : instance->getJarModFiles()) {
        const QFileInfo info(file);
        if (!info.exists()) {
            emit logLine(tr("The jar mod file %1 is missing; it is left out.").arg(file), MessageLevel::Warning);
            continue;
        }
        mods.append({true, info.isDir() ? OvxZip::JarModKind::Folder : OvxZip::JarModKind::ZipFile, info});
    }
    if (!OvxZip::createModdedJar(source, target, mods)) {
        emitFailed(tr("Failed to create the custom Minecraft jar file."));
        return;
    }
    emitSucceeded();
}

void ModMinecraftJar::finalize()
{
    removeJar();
}
