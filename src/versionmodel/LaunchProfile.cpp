/*
 * Merges the version files of a pack's components into one launch description and answers what a
 * launch needs from it. applyVersionFile hands the fields of one file to the apply methods, and
 * the order in which files are applied shapes the result. Libraries and mods pass through
 * findOrReplace, which keeps a list and its index in step, so both must change together.
 * getLibraryFiles and usedLibraryProblems then read the merged state without changing it.
 */
#include "LaunchProfile.h"

#include "versionfiles/VersionFile.h"

#include <QDir>

#include "util/Version.h"

namespace {
// An empty value means that a file says nothing about the field, so no file can clear what an
// earlier one set.
void replaceIfSet(QString& field, const QString& value)
{
    if (!value.isEmpty())
        field = value;
}

// Libraries that are the same library in another version share this key.
QString sameLibraryKey(const GradleSpecifier& name)
{
    // The version is left out on purpose: example:core:1.0 and example:core:2.0 both give
    // "example:core:" when the classifier is empty and so compete for one entry, while the same
    // artifact with a classifier has an entry of its own.
    return name.groupId() + ':' + name.artifactId() + ':' + name.classifier();
}
}  // namespace

// Every entry of a merged list arrives through here, so a key never matches more than one entry and the
// index stays exact; entries are only appended or replaced in place.
void LaunchProfile::findOrReplace(MergedList& target, const Library::Ptr& incoming)
{
    Library::Ptr copy = Library::limitedCopy(incoming);
    const GradleSpecifier name = copy->name();
    const QString key = sameLibraryKey(name);
    const auto existing = target.positions.constFind(key);
    if (existing == target.positions.constEnd()) {
        // The size is taken before the append, so it is the index the new entry is about to get: 3
        // for a list that holds three. Swapping the two lines would store a position one too high.
        target.positions.insert(key, target.entries.size());
        target.entries.append(copy);
        return;
    }
    // A newer version replaces the entry where it is; an older or equal one is dropped.
    Library::Ptr& entry = target.entries[*existing];
    // The comparison is between Version objects, not texts, since as text "3.10" sorts before
    // "3.9". On a replacement the index needs no update, because the key and the position stay the
    // same.
    if (Version(name.version()) > Version(entry->name().version()))
        entry = copy;
}

void LaunchProfile::applyMinecraftVersion(const QString& id)
{
    replaceIfSet(m_minecraftVersion, id);
}

void LaunchProfile::applyMinecraftVersionType(const QString& type)
{
    replaceIfSet(m_minecraftVersionType, type);
}

void LaunchProfile::applyMinecraftAssets(const MojangAssetIndexInfo::Ptr& assets)
{
    if (assets)
        m_minecraftAssets = assets;
}

void LaunchProfile::applyMainJar(const Library::Ptr& jar)
{
    if (jar)
        m_mainJar = jar;
}

void LaunchProfile::applyMainClass(const QString& mainClass)
{
    replaceIfSet(m_mainClass, mainClass);
}

void LaunchProfile::applyAppletClass(const QString& appletClass)
{
    replaceIfSet(m_appletClass, appletClass);
}

void LaunchProfile::applyMinecraftArguments(const QString& arguments)
{
    replaceIfSet(m_minecraftArguments, arguments);
}

void LaunchProfile::applyAddnJvmArguments(const QStringList& arguments)
{
    // Nothing is deduplicated here: an argument given by two files is kept twice, in the order the
    // files were applied.
    m_addnJvmArguments.append(arguments);
}

void LaunchProfile::applyTweakers(const QStringList& tweakers)
{
    // A tweaker named again moves to its new place, so the last component decides the order.
    m_tweakers.removeIf([&](const QString& tweaker) { return tweakers.contains(tweaker); });
    // With [a, b] listed and [a, c] coming in, the removal leaves [b] and the result is [b, a, c].
    m_tweakers.append(tweakers);
}

void LaunchProfile::applyJarMods(const QList<Library::Ptr>& jarMods)
{
    m_jarMods.append(jarMods);
}

void LaunchProfile::applyMods(const QList<Library::Ptr>& mods)
{
    // Unlike libraries, mods are merged without asking whether they are active in a runtime
    // context.
    for (const Library::Ptr& mod : mods)
        findOrReplace(m_mods, mod);
}

void LaunchProfile::applyTraits(const QSet<QString>& traits)
{
    m_traits.unite(traits);
}

void LaunchProfile::applyCompatibleJavaMajors(const QList<int>& majors)
{
    m_compatibleJavaMajors.append(majors);
}

void LaunchProfile::applyCompatibleJavaName(const QString& name)
{
    replaceIfSet(m_compatibleJavaName, name);
}

void LaunchProfile::applyLibrary(const Library::Ptr& library, const RuntimeContext& context)
{
    // The check comes before the merge, so a library meant for another system can't push out an
    // active one with the same key.
    if (!library->isActive(context))
        return;
    // Each of the two lists has its own index, so a native library never competes with a plain
    // one, even under the same key.
    findOrReplace(library->isNative() ? m_nativeLibraries : m_libraries, library);
}

void LaunchProfile::applyMavenFile(const Library::Ptr& file, const RuntimeContext& context)
{
    if (!file->isActive(context) || file->isNative())
        return;
    // Appended without a merge, so two versions of one Maven file both stay.
    m_mavenFiles.append(Library::limitedCopy(file));
}

void LaunchProfile::applyAgent(const Agent& agent, const RuntimeContext& context)
{
    if (!agent.library->isActive(context) || agent.library->isNative())
        return;
    m_agents.append(agent);
}

void LaunchProfile::applyProblemSeverity(ProblemSeverity severity)
{
    // The severity only ever rises: a later file without problems doesn't hide an error of an
    // earlier one.
    if (severity > m_problemSeverity)
        m_problemSeverity = severity;
}

QList<PatchProblem> LaunchProfile::usedLibraryProblems() const
{
    QList<Library::Ptr> used = m_libraries.entries + m_nativeLibraries.entries + m_mavenFiles + m_jarMods;
    for (const Agent& agent : m_agents)
        used.append(agent.library);
    if (m_mainJar)
        used.append(m_mainJar);
    QList<PatchProblem> problems;
    for (const Library::Ptr& library : used) {
        if (library)
            problems.append(library->getProblems());
    }
    return problems;
}

MojangAssetIndexInfo::Ptr LaunchProfile::getMinecraftAssets() const
{
    if (m_minecraftAssets)
        return m_minecraftAssets;
    return std::make_shared<MojangAssetIndexInfo>("legacy");
}

void LaunchProfile::getLibraryFiles(const RuntimeContext& context,
                                    QStringList& jars,
                                    QStringList& nativeJars,
                                    const QString& overridePath,
                                    const QString& tempPath,
                                    bool addJarMods) const
{
    // The caller's lists are emptied first, so they end up holding this profile's files alone.
    jars.clear();
    nativeJars.clear();
    // Files that depend on the architecture are gathered apart and join nativeJars at the end,
    // once it is known which set fits.
    QStringList native32;
    QStringList native64;
    for (const Library::Ptr& library : m_libraries.entries)
        library->getApplicableFiles(context, jars, nativeJars, native32, native64, overridePath);
    // The jar-mod build takes the main jar's place only when the caller asks for it and there are
    // jar mods; otherwise the main jar itself is listed. Without a main jar neither is added.
    if (m_mainJar) {
        if (addJarMods && !m_jarMods.isEmpty())
            jars.append(QDir(tempPath).absoluteFilePath("minecraft.jar"));
        else
            m_mainJar->getApplicableFiles(context, jars, nativeJars, native32, native64, overridePath);
    }
    for (const Library::Ptr& library : m_nativeLibraries.entries)
        library->getApplicableFiles(context, jars, nativeJars, native32, native64, overridePath);
    // For a value other than "32" or "64" both sets are dropped.
    if (context.javaArchitecture == "32")
        nativeJars.append(native32);
    else if (context.javaArchitecture == "64")
        nativeJars.append(native64);
}

namespace {
const QString gameUid = QStringLiteral("net.minecraft");
}

void LaunchProfile::applyVersionFile(const VersionFile& file, const RuntimeContext& context)
{
    // Only the game itself says which game version and assets the launch uses.
    if (file.uid == gameUid) {
        applyMinecraftVersion(file.version);
        applyMinecraftVersionType(file.type);
        applyMinecraftAssets(file.assetIndex);
    }
    applyMainJar(file.mainJar);
    applyMainClass(file.mainClass);
    applyAppletClass(file.appletClass);
    applyMinecraftArguments(file.minecraftArguments);
    applyAddnJvmArguments(file.jvmArgs);
    applyTweakers(file.tweakers);
    applyJarMods(file.jarMods);
    applyMods(file.mods);
    applyTraits(file.traits);
    applyCompatibleJavaMajors(file.compatibleJavaMajors);
    applyCompatibleJavaName(file.compatibleJavaName);
    for (const Library::Ptr& library : file.libraries)
        applyLibrary(library, context);
    for (const Library::Ptr& mavenFile : file.mavenFiles)
        applyMavenFile(mavenFile, context);
    for (const Agent& agent : file.agents)
        applyAgent(agent, context);
    applyProblemSeverity(file.getProblemSeverity());
}
