/*
 * Builds or reuses the modded jar on the launch files' queue and puts it away when the launch is
 * over. executeTask() collects the paths and queues build(), which compares a stamp of the present
 * inputs with the stored one and either renames the kept jar into place or makes a new one. The
 * outcome comes back in a shared Build, and m_placed records that a jar stands in the bin folder.
 * finalize() passes that on to putAway(), which renames the jar to its kept name or deletes the
 * jars and the stamp.
 */
#include "ModMinecraftJar.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <memory>

#include "archive/OvxZip.h"
#include "filesystem/BoundedRead.h"
#include "filesystem/FileIO.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/launch/LaunchFileChanges.h"
#include "util/MainThreadCheck.h"
#include "versionmodel/LaunchProfile.h"

namespace {
constexpr char g_jarName[] = "minecraft.jar";
// The built jar between launches, and what it was built from.
constexpr char g_keptName[] = ".minecraft.jar.kept";
constexpr char g_sourcesName[] = ".minecraft.jar.sources";
// A stamp file is a few lines per jar mod file; more than this is not one of ours.
constexpr qint64 g_stampLimit = 16 * 1024 * 1024;

// The game jar the build starts from; empty when the profile names none.
QString mainJarOf(const MinecraftInstance& instance, const LaunchProfile& profile)
{
    const Library::Ptr mainJar = profile.getMainJar();
    if (!mainJar)
        return {};
    QStringList jars, natives, natives32, natives64;
    mainJar->getApplicableFiles(instance.runtimeContext(), jars, natives, natives32, natives64,
                                instance.getLocalLibraryPath());
    // An empty list gives an empty string here, which build() answers with NoGameJar.
    return jars.value(0);
}

void stampFile(QJsonArray& stamp, const QFileInfo& info)
{
    // A missing file is stamped with size -1 and time 0, so it differs from an empty file, whose
    // size is 0.
    stamp.append(QJsonArray{info.absoluteFilePath(), info.exists() ? info.size() : -1,
                            info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0, info.isDir()});
}

// What a build from these files would be made of: every file's path, size and time, in order.
QByteArray stampOf(const QString& source, const QList<OvxZip::JarModSource>& mods)
{
    QJsonArray stamp;
    stampFile(stamp, QFileInfo(source));
    for (const OvxZip::JarModSource& mod : mods) {
        stampFile(stamp, mod.file);
        // An edit deeper in the folder need not change the folder's own time, so the files below
        // are stamped one by one.
        if (mod.kind != OvxZip::JarModKind::Folder)
            continue;
        QStringList below;
        QDirIterator it(mod.file.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            below.append(it.next());
        // The iterator promises no order; unsorted, an unchanged folder could give a different
        // stamp and force a rebuild.
        std::sort(below.begin(), below.end());
        for (const QString& file : below)
            stampFile(stamp, QFileInfo(file));
    }
    return QJsonDocument(stamp).toJson(QJsonDocument::Compact);
}

QByteArray readStamp(const QString& path)
{
    QFile file(path);
    // The empty result matches no stamp, since a stamp holds at least the game jar's entry, so an
    // unreadable stamp leads to a rebuild.
    if (!file.open(QIODevice::ReadOnly) || file.size() > g_stampLimit)
        return {};
    return FS::readUpTo(file, g_stampLimit);
}

bool removeIfThere(const QString& path)
{
    // The second look accepts a file that vanished in between: what counts is that nothing is left
    // at the path.
    return !QFileInfo::exists(path) || QFile::remove(path) || !QFileInfo::exists(path);
}

// Built and Reused leave a jar in place; the other outcomes fail the step.
enum class Outcome { Built, Reused, NoBinFolder, StaleJar, NoGameJar, BuildFailed };

struct Build
{
    // Starts as a failure, so a result that was never filled in is not taken for a jar.
    Outcome outcome = Outcome::BuildFailed;
    QStringList missingMods;
};

// On the pool.
Build build(const QString& binRoot, const QString& source, const QStringList& modFiles)
{
    MainThreadCheck::warnIfMain("building the modded game jar");
    Build result;
    const QDir bin(binRoot);
    const QString target = bin.absoluteFilePath(g_jarName);
    const QString kept = bin.absoluteFilePath(g_keptName);
    const QString sources = bin.absoluteFilePath(g_sourcesName);
    if (!FS::ensureFolderPathExists(binRoot)) {
        result.outcome = Outcome::NoBinFolder;
        return result;
    }
    // A jar another launch left in place is never used.
    if (!removeIfThere(target)) {
        result.outcome = Outcome::StaleJar;
        return result;
    }
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        result.outcome = Outcome::NoGameJar;
        return result;
    }
    // A jar mod whose file is gone leaves the rest working rather than stopping the launch.
    QList<OvxZip::JarModSource> mods;
    for (const QString& file : modFiles) {
        const QFileInfo info(file);
        // Missing mods stay out of the stamp too: with one of three gone it covers two, and when
        // the file returns the stamps differ and the jar is rebuilt.
        if (!info.exists()) {
            result.missingMods.append(file);
            continue;
        }
        mods.append({true, info.isDir() ? OvxZip::JarModKind::Folder : OvxZip::JarModKind::ZipFile, info});
    }
    const QByteArray stamp = stampOf(source, mods);
    // The rename comes last, so the kept jar moves only when its stamp matches. The stamp file
    // stays and goes on describing the jar under its new name. A failed rename falls through to a
    // fresh build.
    if (QFileInfo(kept).isFile() && readStamp(sources) == stamp && QFile::rename(kept, target)) {
        result.outcome = Outcome::Reused;
        return result;
    }
    // The old stamp goes before the new build, so a build that fails midway leaves no stamp
    // vouching for a jar.
    removeIfThere(sources);
    removeIfThere(kept);
    // The jar is on disk before its stamp says it may be used again.
    if (!OvxZip::createModdedJar(source, target, mods) || !FS::syncFiles({target})) {
        result.outcome = Outcome::BuildFailed;
        return result;
    }
    QFile stampFile(sources);
    // A stamp that was not fully written is dropped without failing the launch; the cost is a
    // rebuild next time.
    if (!stampFile.open(QIODevice::WriteOnly) || stampFile.write(stamp) != stamp.size() || !stampFile.flush()) {
        stampFile.close();
        removeIfThere(sources);
    }
    result.outcome = Outcome::Built;
    return result;
}

// On the pool: keeps the launch's jar for the next launch, or removes every built jar when none is to be kept.
bool putAway(const QString& binRoot, bool keep)
{
    const QDir bin(binRoot);
    const QString target = bin.absoluteFilePath(g_jarName);
    // QFile::rename does not overwrite, which works because build() has by then renamed or removed
    // the earlier kept jar. When the rename fails, the jar and its stamp are deleted instead.
    if (keep && QFileInfo(target).isFile() && QFile::rename(target, bin.absoluteFilePath(g_keptName)))
        return true;
    removeIfThere(bin.absoluteFilePath(g_sourcesName));
    removeIfThere(bin.absoluteFilePath(g_keptName));
    return removeIfThere(target);
}
}  // namespace

void ModMinecraftJar::executeTask()
{
    MinecraftInstance* instance = m_instance;
    m_binRoot = instance->binRoot();
    const auto profile = instance->getPackProfile()->getProfile();
    // m_binRoot is already set and m_placed stays false, so finalize() clears out a jar kept from
    // when the instance still had jar mods.
    if (!profile || profile->getJarMods().isEmpty()) {
        emitSucceeded();
        return;
    }
    auto result = std::make_shared<Build>();
    LaunchFileChanges::queue().run(
        this,
        [binRoot = m_binRoot, source = mainJarOf(*instance, *profile), mods = instance->getJarModFiles(), result] {
            *result = build(binRoot, source, mods);
            // Says only that the work ran; success or failure travels in the shared result.
            return true;
        },
        [this, result](bool) {
            if (!isRunning())
                return;
            switch (result->outcome) {
                case Outcome::NoBinFolder:
                    emitFailed(tr("Couldn't create the bin folder for Minecraft.jar"));
                    return;
                case Outcome::StaleJar:
                    emitFailed(
                        tr("Couldn't remove stale jar file: %1").arg(QDir(m_binRoot).absoluteFilePath(g_jarName)));
                    return;
                case Outcome::NoGameJar:
                    emit logLine("The game jar is missing; the custom Minecraft jar cannot be built.",
                                 MessageLevel::Error);
                    emitFailed(tr("Failed to create the custom Minecraft jar file."));
                    return;
                case Outcome::BuildFailed:
                    emitFailed(tr("Failed to create the custom Minecraft jar file."));
                    return;
                case Outcome::Built:
                case Outcome::Reused:
                    break;
            }
            for (const QString& file : result->missingMods)
                emit logLine(tr("The jar mod file %1 is missing; it is left out.").arg(file), MessageLevel::Warning);
            // Set only on this path: after a failure finalize() removes whatever the build left
            // behind.
            m_placed = true;
            emitSucceeded();
        });
}

void ModMinecraftJar::finalize()
{
    // The step may be finalized without having run; the folder is then asked of the instance, if
    // that still exists.
    const QString binRoot = m_binRoot.isEmpty() && m_instance ? m_instance->binRoot() : m_binRoot;
    if (binRoot.isEmpty())
        return;
    // No receiver, and only copied values, so the work needs nothing from this step.
    LaunchFileChanges::queue().run(nullptr, [binRoot, keep = m_placed] { return putAway(binRoot, keep); });
}
