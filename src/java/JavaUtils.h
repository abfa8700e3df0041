#pragma once

#include <functional>

#include <QList>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "java/JavaInstall.h"
#include "platform/Registry.h"

class QObject;

Q_DECLARE_LOGGING_CATEGORY(javaLogC)

// Where discovery looks. A real scan takes the machine's places; tests point every one at a temporary tree.
struct JavaSearchPlaces
{
    // Prefix of the system folders (usr/lib/jvm, opt, etc/alternatives/java ...): "/" on a real machine.
    QString systemRoot = "/";
    QString home;
    // The launcher's own folder of downloaded runtimes; may be missing.
    QString managedFolder;
    // Read for JAVA_HOME, the launcher's Java paths variable and PATH.
    QProcessEnvironment environment;
    // Windows only: where installers register their runtimes. Where it is set, it takes the place of the
    // system folders.
    const Platform::Registry* registry = nullptr;

    static JavaSearchPlaces system(const QString& managedFolder);
    // The game vendor's launcher keeps its runtimes here.
    QString minecraftRuntimeFolder() const;
};

class JavaUtils
{
public:
    // File name of the Java executable inside a runtime's bin folder.
    static const QString javaExecutable;

    // Full path of the probe jar; empty when it is missing. Looks at the disk: off the GUI thread only.
    static QString getJavaCheckPath();
    // The same, looked for on the pool and told to `then` while `receiver` lives.
    static void findJavaCheckPath(QObject* receiver, std::function<void(const QString& path)> then);

    explicit JavaUtils(JavaSearchPlaces places);

    // One candidate per installation registered under `keyPath` in the registry's `view`, current user's
    // before the machine's, each in sub-key order. Version and architecture come from the registry, not
    // from the runtime.
    QList<JavaInstall::Ptr> FindJavaFromRegistryKey(Platform::Registry::View view,
                                                    const QString& keyPath,
                                                    const QString& valueName,
                                                    const QString& subKeySuffix) const;

    // Every candidate Java executable in search order, each text once. Nothing is run and nothing is
    // checked for existence: the probe sorts out what is not a Java.
    QStringList FindJavaPaths() const;

private:
    QStringList registeredJavas() const;
    QStringList systemJavas() const;

    JavaSearchPlaces m_places;
};

// The executables of the runtimes below `runtimeFolder`, searched breadth-first: each branch stops at the
// first level that holds a bin folder (a folder named "bin" or "bin.<anything>").
QStringList getMinecraftJavaBundle(const QString& runtimeFolder);
// Three candidates per sub-folder of the managed Java folder, in sub-folder order.
QStringList getTavroJavaBundle(const QString& managedFolder);
// `paths` followed by the entries of the launcher's Java paths variable and an executable in each
// folder of PATH.
QStringList addJavasFromEnv(QStringList paths, const QProcessEnvironment& environment);
// Name of the launcher's Java paths variable, from the application name.
QString javaPathsVariable();
// `paths` with each file kept once: paths that lead to the same file through links count as one, the
// first found one staying.
QStringList withoutDuplicateFiles(const QStringList& paths);

// `value` without the entries of `entriesToRemove` (both lists split at the system's path separator);
// each entry removes at most one equal entry.
QString stripVariableEntries(const QString& variableName, const QString& value, const QString& entriesToRemove);

// The environment every Java child process gets: `raw` without the variables that would change how Java
// starts or what it loads, and without the launcher's own entries in the Qt search paths.
QProcessEnvironment CleanEnviroment(const QProcessEnvironment& raw);
QProcessEnvironment CleanEnviroment();
