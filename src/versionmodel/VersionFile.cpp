/*
 * Merges one version file into the launch profile through the profile's apply calls, leaving the
 * version file itself unchanged. Plain fields are handed over whole; libraries, maven files and
 * agents go one entry at a time in list order, each with the runtime context.
 */
#include "VersionFile.h"

#include "versionmodel/LaunchProfile.h"

namespace {
const QString gameUid = QStringLiteral("net.minecraft");
}

void VersionFile::applyTo(LaunchProfile* profile, const RuntimeContext& context) const
{
    // Only the game itself says which game version and assets the launch uses.
    if (uid == gameUid) {
        profile->applyMinecraftVersion(version);
        profile->applyMinecraftVersionType(type);
        profile->applyMinecraftAssets(assetIndex);
    }
    profile->applyMainJar(mainJar);
    profile->applyMainClass(mainClass);
    profile->applyAppletClass(appletClass);
    profile->applyMinecraftArguments(minecraftArguments);
    profile->applyAddnJvmArguments(jvmArgs);
    profile->applyTweakers(tweakers);
    profile->applyJarMods(jarMods);
    profile->applyMods(mods);
    profile->applyTraits(traits);
    profile->applyCompatibleJavaMajors(compatibleJavaMajors);
    profile->applyCompatibleJavaName(compatibleJavaName);
    // The profile receives entries in the order the file lists them, so reordering the list
    // changes the order of these calls.
    for (const Library::Ptr& library : libraries)
        profile->applyLibrary(library, context);
    for (const Library::Ptr& file : mavenFiles)
        profile->applyMavenFile(file, context);
    for (const Agent& agent : agents)
        profile->applyAgent(agent, context);
    // This file's own problem severity is reported to the profile too.
    profile->applyProblemSeverity(getProblemSeverity());
}
