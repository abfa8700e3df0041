#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "versionfiles/Library.h"
#include "versionfiles/MojangDownloadInfo.h"
#include "versionfiles/ProblemProvider.h"
#include "versionfiles/RuntimeContext.h"
#include "versionfiles/VersionFile.h"

// The merge of the version files of an instance's enabled components, applied in list order: later
// non-empty values replace earlier ones, lists accumulate, and a newer library replaces an older one in place.
class LaunchProfile : public ProblemProvider
{
public:
    using Ptr = std::shared_ptr<LaunchProfile>;

    // Merges what one version file contributes; the game version and assets only from the game itself.
    void applyVersionFile(const VersionFile& file, const RuntimeContext& context);
    void applyMinecraftVersion(const QString& id);
    void applyMinecraftVersionType(const QString& type);
    void applyMinecraftAssets(const MojangAssetIndexInfo::Ptr& assets);
    void applyMainJar(const Library::Ptr& jar);
    void applyMainClass(const QString& mainClass);
    void applyAppletClass(const QString& appletClass);
    void applyMinecraftArguments(const QString& arguments);
    void applyAddnJvmArguments(const QStringList& arguments);
    void applyTweakers(const QStringList& tweakers);
    void applyJarMods(const QList<Library::Ptr>& jarMods);
    void applyMods(const QList<Library::Ptr>& mods);
    void applyTraits(const QSet<QString>& traits);
    void applyCompatibleJavaMajors(const QList<int>& majors);
    void applyCompatibleJavaName(const QString& name);
    void applyLibrary(const Library::Ptr& library, const RuntimeContext& context);
    void applyMavenFile(const Library::Ptr& file, const RuntimeContext& context);
    void applyAgent(const Agent& agent, const RuntimeContext& context);
    void applyProblemSeverity(ProblemSeverity severity);

    QString getMinecraftVersion() const { return m_minecraftVersion; }
    QString getMinecraftVersionType() const { return m_minecraftVersionType; }
    QString getMinecraftArguments() const { return m_minecraftArguments; }
    QString getMainClass() const { return m_mainClass; }
    QString getAppletClass() const { return m_appletClass; }
    QString getCompatibleJavaName() const { return m_compatibleJavaName; }
    const QStringList& getAddnJvmArguments() const { return m_addnJvmArguments; }
    const QStringList& getTweakers() const { return m_tweakers; }
    const QSet<QString>& getTraits() const { return m_traits; }
    const QList<Library::Ptr>& getJarMods() const { return m_jarMods; }
    const QList<Library::Ptr>& getLibraries() const { return m_libraries.entries; }
    const QList<Library::Ptr>& getNativeLibraries() const { return m_nativeLibraries.entries; }
    const QList<Library::Ptr>& getMavenFiles() const { return m_mavenFiles; }
    const QList<Agent>& getAgents() const { return m_agents; }
    const QList<int>& getCompatibleJavaMajors() const { return m_compatibleJavaMajors; }
    Library::Ptr getMainJar() const { return m_mainJar; }
    bool hasTrait(const QString& trait) const { return m_traits.contains(trait); }
    // Without an asset index from the game, a fresh "legacy" record each time.
    MojangAssetIndexInfo::Ptr getMinecraftAssets() const;

    // The profile carries only the worst severity of its files, never their texts.
    QList<PatchProblem> getProblems() const override { return {}; }
    // The problems of the broken libraries among those a launch uses (class path, natives, Maven files,
    // agents, main jar, jar mods): they yield no file, so the game would start without them.
    QList<PatchProblem> usedLibraryProblems() const;
    ProblemSeverity getProblemSeverity() const override { return m_problemSeverity; }

    // Class-path jars in order, the main jar after every library (or the jar-mod build in tempPath), then
    // the native packages; "${arch}" natives only for a known 32- or 64-bit runtime.
    void getLibraryFiles(const RuntimeContext& context,
                         QStringList& jars,
                         QStringList& nativeJars,
                         const QString& overridePath,
                         const QString& tempPath,
                         bool addJarMods) const;

private:
    struct MergedList
    {
        QList<Library::Ptr> entries;
        // Group, artifact and classifier to the entry's position.
        QHash<QString, qsizetype> positions;
    };
    static void findOrReplace(MergedList& target, const Library::Ptr& incoming);

    QString m_minecraftVersion;
    QString m_minecraftVersionType;
    MojangAssetIndexInfo::Ptr m_minecraftAssets;
    QString m_minecraftArguments;
    QStringList m_addnJvmArguments;
    QStringList m_tweakers;
    QString m_mainClass;
    QString m_appletClass;
    MergedList m_libraries;
    QList<Library::Ptr> m_mavenFiles;
    QList<Agent> m_agents;
    Library::Ptr m_mainJar;
    MergedList m_nativeLibraries;
    QSet<QString> m_traits;
    QList<Library::Ptr> m_jarMods;
    MergedList m_mods;
    QList<int> m_compatibleJavaMajors;
    QString m_compatibleJavaName;
    ProblemSeverity m_problemSeverity = ProblemSeverity::None;
};
