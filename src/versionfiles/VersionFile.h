#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "versionfiles/JavaMetadata.h"
#include "versionfiles/Library.h"
#include "versionfiles/MojangDownloadInfo.h"
#include "versionfiles/ProblemProvider.h"
#include "versionfiles/Require.h"
#include "versionfiles/RuntimeContext.h"

// A Java agent: the jar is the library's file, the argument goes to the agent.
struct Agent
{
    Library::Ptr library;
    QString argument;
};

// What one component at one version contributes to a launch, as read from a version file, with the
// problems found while reading it. Applying it never changes it.
class VersionFile : public ProblemContainer
{
public:
    using Ptr = std::shared_ptr<VersionFile>;

    int order = 0;
    QString name;
    QString uid;
    QString version;
    // -1: not given.
    int minimumLauncherVersion = -1;
    // The game version id of a vendor document.
    QString id;
    QString mainClass;
    QString appletClass;
    QString minecraftArguments;
    QStringList jvmArgs;
    QList<int> compatibleJavaMajors;
    QString compatibleJavaName;
    QString type;
    QDateTime releaseTime;
    QDateTime time;
    QString assets;
    QStringList tweakers;
    QList<Library::Ptr> libraries;
    QList<Library::Ptr> mavenFiles;
    QList<Agent> agents;
    Library::Ptr mainJar;
    QSet<QString> traits;
    QList<Library::Ptr> jarMods;
    QList<Library::Ptr> mods;
    Meta::RequireSet requirements;
    Meta::RequireSet conflicts;
    bool isVolatile = false;
    QList<Java::MetadataPtr> runtimes;
    QMap<QString, MojangDownloadInfo::Ptr> downloads;
    MojangAssetIndexInfo::Ptr assetIndex;
};
