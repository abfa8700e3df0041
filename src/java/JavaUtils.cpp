/*
 * Gathers the paths where a Java executable may sit, and prepares the environment for starting
 * one. FindJavaPaths takes its base from the registry rows or the system folders, then appends the
 * two runtime bundles and what the environment variables name. Order matters throughout: it is the
 * search order, and each removal of duplicates keeps the first copy. Candidates are only texts at
 * that stage; withoutDuplicateFiles, which compares the real files behind them, is a separate step
 * for the caller. The environment functions share no state with the search.
 */
#include "JavaUtils.h"

#include <algorithm>
#include <iterator>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQueue>
#include <QSet>

#include "base/BuildConfig.h"
#include "base/LauncherJars.h"
#include "filesystem/ConfinedPath.h"
#include "filesystem/PathUtils.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

Q_LOGGING_CATEGORY(javaLogC, "launcher.java")

const QString JavaUtils::javaExecutable = QStringLiteral("java");

namespace {
using View = Platform::Registry::View;

// One registry key to look under. Each sub-key of `keyPath` is one version, and the runtime's home
// is the value `valueName` found at sub-key plus `subKeySuffix`. For the Semeru JRE row and a
// sub-key named 17.0.1, the value Path is read from SOFTWARE\Semeru\JRE\17.0.1\openj9\MSI.
struct RegistryRow
{
    const char* keyPath;
    View view;
    const char* valueName;
    const char* subKeySuffix;
};

// Where the common Java vendors register their runtimes, in merge order.
const RegistryRow s_registryRows[] = {
    {"SOFTWARE\\JavaSoft\\Java Runtime Environment", View::Bits64, "JavaHome", ""},
    {"SOFTWARE\\JavaSoft\\JRE", View::Bits64, "JavaHome", ""},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", View::Bits64, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Eclipse Adoptium\\JRE", View::Bits64, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Semeru\\JRE", View::Bits64, "Path", "\\openj9\\MSI"},
    {"SOFTWARE\\JavaSoft\\Java Development Kit", View::Bits64, "JavaHome", ""},
    {"SOFTWARE\\JavaSoft\\JDK", View::Bits64, "JavaHome", ""},
    {"SOFTWARE\\AdoptOpenJDK\\JDK", View::Bits64, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Eclipse Foundation\\JDK", View::Bits64, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Eclipse Adoptium\\JDK", View::Bits64, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Semeru\\JDK", View::Bits64, "Path", "\\openj9\\MSI"},
    {"SOFTWARE\\Microsoft\\JDK", View::Bits64, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Azul Systems\\Zulu", View::Bits64, "InstallationPath", ""},
    {"SOFTWARE\\BellSoft\\Liberica", View::Bits64, "InstallationPath", ""},
    {"SOFTWARE\\JavaSoft\\Java Runtime Environment", View::Bits32, "JavaHome", ""},
    {"SOFTWARE\\JavaSoft\\JRE", View::Bits32, "JavaHome", ""},
    {"SOFTWARE\\AdoptOpenJDK\\JRE", View::Bits32, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Eclipse Adoptium\\JRE", View::Bits32, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Semeru\\JRE", View::Bits32, "Path", "\\openj9\\MSI"},
    {"SOFTWARE\\JavaSoft\\Java Development Kit", View::Bits32, "JavaHome", ""},
    {"SOFTWARE\\JavaSoft\\JDK", View::Bits32, "JavaHome", ""},
    {"SOFTWARE\\AdoptOpenJDK\\JDK", View::Bits32, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Eclipse Foundation\\JDK", View::Bits32, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Eclipse Adoptium\\JDK", View::Bits32, "Path", "\\hotspot\\MSI"},
    {"SOFTWARE\\Semeru\\JDK", View::Bits32, "Path", "\\openj9\\MSI"},
    {"SOFTWARE\\Azul Systems\\Zulu", View::Bits32, "InstallationPath", ""},
    {"SOFTWARE\\BellSoft\\Liberica", View::Bits32, "InstallationPath", ""},
};

// Registered installations merge with the fixed folders after row 5 and after row 19.
constexpr int s_rowsBefore64BitFolders = 5;
// Both numbers count the rows that come before the folders, so the zero-based rows 5 and 19, the
// "Java Development Kit" row of each view, follow them. Adding or removing a row above either one
// means adjusting the number.
constexpr int s_rowsBefore32BitFolders = 19;

// For "C:/Program Files" the first result is C:/Program Files/Java/jre8/bin/java. The three names
// are fixed guesses, returned whether or not the folders exist.
QStringList fixedFolderJavas(const QString& programFiles)
{
    QStringList paths;
    for (const char* jre : {"jre8", "jre7", "jre6"})
        paths << FS::PathCombine(programFiles + "/Java", jre, "bin", JavaUtils::javaExecutable);
    return paths;
}

// Sub-folders by name, links resolved, so a folder reached through a link gives the same text.
QStringList canonicalSubFolders(const QString& folder, const QStringList& nameFilters = {})
{
    QStringList result;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(nameFilters, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString canonical = entry.canonicalFilePath();
        // The canonical path is empty for an entry that is gone by now; kept, it would yield
        // candidates without a runtime folder in front.
        if (!canonical.isEmpty())
            result << canonical;
    }
    return result;
}

// A JDK can carry its runtime in a nested jre folder, so /opt/jdk8 gives /opt/jdk8/bin/java and
// then /opt/jdk8/jre/bin/java.
QStringList runtimeJavas(const QString& runtime)
{
    return {FS::PathCombine(runtime, "bin", JavaUtils::javaExecutable),
            FS::PathCombine(runtime, "jre", "bin", JavaUtils::javaExecutable)};
}

// A missing folder lists no entries and adds nothing, so callers pass folders without testing them
// first.
QStringList javasOfRuntimesIn(const QString& folder, const QStringList& nameFilters = {})
{
    QStringList paths;
    for (const QString& runtime : canonicalSubFolders(folder, nameFilters))
        paths << runtimeJavas(runtime);
    return paths;
}
}  // namespace

// The environment is a snapshot: a variable changed later in this process is seen only by places
// made after the change. `systemRoot` keeps its default.
JavaSearchPlaces JavaSearchPlaces::system(const QString& managedFolder)
{
    JavaSearchPlaces places;
    places.home = QDir::homePath();
    places.managedFolder = managedFolder;
    places.environment = QProcessEnvironment::systemEnvironment();
    places.registry = Platform::systemRegistry();
    return places;
}

QString JavaSearchPlaces::minecraftRuntimeFolder() const
{
    // An unknown home must stay empty instead of becoming the relative .minecraft/runtime;
    // getMinecraftJavaBundle takes the empty text as nothing to search.
    return home.isEmpty() ? QString() : FS::PathCombine(home, ".minecraft", "runtime");
}

QString JavaUtils::getJavaCheckPath()
{
    MainThreadCheck::warnIfMain("looking for the Java probe jar");
    return LauncherJars::find("JavaCheck.jar", QCoreApplication::applicationDirPath());
}

// The way in for callers on the main thread, where getJavaCheckPath itself logs a warning.
void JavaUtils::findJavaCheckPath(QObject* receiver, std::function<void(const QString& path)> then)
{
    runOnPoolFor(
        receiver, [] { return getJavaCheckPath(); }, std::move(then));
}

JavaUtils::JavaUtils(JavaSearchPlaces places) : m_places(std::move(places)) {}

QList<JavaInstall::Ptr> JavaUtils::FindJavaFromRegistryKey(View view,
                                                           const QString& keyPath,
                                                           const QString& valueName,
                                                           const QString& subKeySuffix) const
{
    QList<JavaInstall::Ptr> installs;
    // Without a registry there is nothing to list, so the result is empty, not an error.
    if (!m_places.registry)
        return installs;
    const QString architecture = view == View::Bits32 ? "32" : "64";
    for (const auto root : {Platform::Registry::Root::CurrentUser, Platform::Registry::Root::LocalMachine}) {
        const auto names = m_places.registry->subKeyNames(root, view, keyPath);
        // A root that cannot be read or lacks the key is passed over, so the other root still
        // counts.
        if (!names)
            continue;
        for (const QString& name : *names) {
            // The longest name the registry's own enumeration hands out.
            if (name.size() > 255)
                continue;
            const auto value = m_places.registry->value(root, view, keyPath + '\\' + name + subKeySuffix, valueName);
            if (!value)
                continue;
            // Registry text can include its closing NUL, so it is cut at the first one. Without a
            // NUL, indexOf gives -1 and left(-1) returns the whole text. C:\Java\jre8 then becomes
            // the candidate C:/Java/jre8/bin/java.
            QString home = value->left(value->indexOf(QChar(0)));
            home.replace('\\', '/');
            installs << std::make_shared<JavaInstall>(JavaVersion(name), architecture,
                                                      FS::PathCombine(home, "bin", javaExecutable));
        }
    }
    return installs;
}

// One pass over the table yields the 64-bit JRE rows, the 64-bit folders, the other 64-bit rows,
// the 32-bit JRE rows, the 32-bit folders, the 32-bit JDK rows and last the bare name. Only the
// paths are used; the version and architecture read from the registry are dropped.
QStringList JavaUtils::registeredJavas() const
{
    QStringList paths;
    for (int row = 0; row < int(std::size(s_registryRows)); ++row) {
        if (row == s_rowsBefore64BitFolders)
            paths << fixedFolderJavas("C:/Program Files");
        if (row == s_rowsBefore32BitFolders)
            paths << fixedFolderJavas("C:/Program Files (x86)");
        const RegistryRow& entry = s_registryRows[row];
        for (const auto& install :
             FindJavaFromRegistryKey(entry.view, entry.keyPath, entry.valueName, entry.subKeySuffix))
            paths << install->path;
    }
    // The bare name, found through PATH when started.
    paths << QFileInfo(javaExecutable).completeBaseName();
    return paths;
}

QStringList JavaUtils::systemJavas() const
{
    // Every system folder goes through this, so another `systemRoot` moves them together. The home
    // folders below do not use it.
    const auto system = [this](const QString& path) { return FS::PathCombine(m_places.systemRoot, path); };
    QStringList paths;
    for (const char* folder : {"usr/lib/jvm", "usr/lib64/jvm", "usr/java", "opt/java"})
        paths << javasOfRuntimesIn(system(folder));
    // opt can hold any software, so only folders whose names start with "jdk", in either case, are
    // taken from it.
    paths << javasOfRuntimesIn(system("opt"), {"jdk*"});
    if (!m_places.home.isEmpty()) {
        paths << javasOfRuntimesIn(FS::PathCombine(m_places.home, ".sdkman/candidates/java"));
        paths << javasOfRuntimesIn(FS::PathCombine(m_places.home, ".jdks"));
    }
    // The link target is empty when the path is missing or is no link, and then there is no
    // candidate. The target is already an executable, so nothing is appended to it.
    const QString alternative = QFileInfo(system("etc/alternatives/java")).symLinkTarget();
    if (!alternative.isEmpty())
        paths << alternative;
    return paths;
}

QStringList JavaUtils::FindJavaPaths() const
{
    // A registry replaces the system folders altogether; the bundles and the environment are
    // searched in both cases.
    QStringList paths = m_places.registry ? registeredJavas() : systemJavas();
    paths.removeDuplicates();
    paths << getMinecraftJavaBundle(m_places.minecraftRuntimeFolder());
    paths << getTavroJavaBundle(m_places.managedFolder);
    // The environment comes last, so a JAVA_HOME naming a path found earlier adds no second entry
    // and does not move the first one up.
    paths = addJavasFromEnv(paths, m_places.environment);
    paths.removeDuplicates();
    return paths;
}

QStringList getMinecraftJavaBundle(const QString& runtimeFolder)
{
    QStringList paths;
    // The root is resolved because the walk compares it with resolved entries. A missing folder
    // resolves to empty text and ends the search here.
    const QString root = runtimeFolder.isEmpty() ? QString() : QFileInfo(runtimeFolder).canonicalFilePath();
    if (root.isEmpty())
        return paths;
    // Canonical paths seen, so folder links that lead back end the walk; links out of the runtime folder
    // are not followed, so one stray link cannot turn the walk into a scan of the whole disk.
    QSet<QString> visited{root};
    // First in, first out: all folders of one depth are looked at before any deeper one.
    QQueue<QString> queue;
    queue.enqueue(root);
    while (!queue.isEmpty()) {
        const QFileInfoList entries =
            QDir(queue.dequeue()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        // baseName() ends at the first dot, so "bin.old" matches and "binaries" does not. Entries
        // are sorted by name, which decides between several matches.
        const auto bin = std::find_if(entries.cbegin(), entries.cend(),
                                      [](const QFileInfo& entry) { return entry.baseName() == "bin"; });
        if (bin != entries.cend()) {
            paths << FS::PathCombine(bin->canonicalFilePath(), JavaUtils::javaExecutable);
            // A folder with a bin is taken as a runtime, so its siblings such as lib or jre are
            // never queued.
            continue;
        }
        for (const QFileInfo& entry : entries) {
            const QString canonical = entry.canonicalFilePath();
            if (canonical.isEmpty() || visited.contains(canonical) || !FS::ConfinedPath::isBelow(root, canonical))
                continue;
            // Marked when queued, not when visited, so two links to one folder on the same level
            // queue it once.
            visited.insert(canonical);
            queue.enqueue(canonical);
        }
    }
    return paths;
}

QStringList getTavroJavaBundle(const QString& managedFolder)
{
    QStringList paths;
    if (managedFolder.isEmpty())
        return paths;
    for (const QString& runtime : canonicalSubFolders(managedFolder)) {
        // A runtime in /managed/21 gives /managed/21/jre/bin/java, /managed/21/bin/java and
        // /managed/21/java. The nested jre comes first here, unlike in runtimeJavas.
        paths << FS::PathCombine(runtime, "jre", "bin", JavaUtils::javaExecutable)
              << FS::PathCombine(runtime, "bin", JavaUtils::javaExecutable)
              << FS::PathCombine(runtime, JavaUtils::javaExecutable);
    }
    return paths;
}

// An application named Foo reads FOO_JAVA_PATHS.
QString javaPathsVariable()
{
    return BuildConfig.applicationName.toUpper() + "_JAVA_PATHS";
}

QStringList addJavasFromEnv(QStringList paths, const QProcessEnvironment& environment)
{
    const QChar separator = QDir::listSeparator();
    // Relative places would resolve against whatever folder the launcher runs in, so only absolute ones
    // count; an empty PATH piece in particular means the current folder.
    const QString javaHome = environment.value("JAVA_HOME");
    // An unset variable reads as empty text, which is not absolute, so it is skipped too.
    if (QDir::isAbsolutePath(javaHome))
        paths << FS::PathCombine(javaHome, "bin", JavaUtils::javaExecutable);
    // These entries name executables themselves, so no file name is appended, unlike for JAVA_HOME
    // and PATH.
    for (const QString& path : environment.value(javaPathsVariable()).split(separator, Qt::SkipEmptyParts))
        paths << QDir::fromNativeSeparators(path);
    for (const QString& folder : environment.value("PATH").split(separator, Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            paths << FS::PathCombine(QDir::fromNativeSeparators(folder), JavaUtils::javaExecutable);
    }
    return paths;
}

QStringList withoutDuplicateFiles(const QStringList& paths)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // A file that does not exist has no canonical path; its cleaned text stands in, so a/../b
        // and b still count as one.
        const QString key = canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The path is kept as given, not resolved: if /usr/bin/java leads to /opt/jdk/bin/java and
        // comes first, the list shows /usr/bin/java.
        result << path;
    }
    return result;
}

QString stripVariableEntries(const QString& variableName, const QString& value, const QString& entriesToRemove)
{
    const QChar separator = QDir::listSeparator();
    QStringList entries = value.split(separator);
    // removeOne takes the first equal entry, so with ":" as separator, stripping /a from /a:/b:/a
    // leaves /b:/a. The order of the rest is unchanged.
    for (const QString& entry : entriesToRemove.split(separator)) {
        if (!entries.removeOne(entry))
            qCWarning(javaLogC) << "Entry" << entry << "could not be stripped from variable" << variableName;
    }
    return entries.join(separator);
}

QProcessEnvironment CleanEnviroment(const QProcessEnvironment& raw)
{
    // The JVM takes extra options from JAVA_TOOL_OPTIONS and _JAVA_OPTIONS, and the java command
    // takes its default class path from CLASSPATH, so a player's own settings would leak into the
    // child.
    static const QStringList ignored = {"JAVA_ARGS", "CLASSPATH",     "CONFIGPATH",   "JAVA_HOME",
                                        "JRE_HOME",  "_JAVA_OPTIONS", "JAVA_OPTIONS", "JAVA_TOOL_OPTIONS"};
    static const QStringList stripped = {"QT_PLUGIN_PATH", "QT_FONTPATH"};

    // Names only: values may hold tokens and passwords.
    QProcessEnvironment env;
    for (const QString& name : raw.keys()) {
        const QString value = raw.value(name);
        if (ignored.contains(name) || name.startsWith("LAUNCHER_")) {
            qCDebug(javaLogC) << "Env: ignoring" << name;
            continue;
        }
        if (stripped.contains(name)) {
            // The entries to strip come from `raw`, not `env`: names with the LAUNCHER_ prefix
            // never reach `env`. With QT_FONTPATH the list is read from LAUNCHER_QT_FONTPATH.
            const QString newValue = stripVariableEntries(name, value, raw.value("LAUNCHER_" + name));
            qCDebug(javaLogC) << "Env: stripped" << name;
            env.insert(name, newValue);
            continue;
        }
        env.insert(name, value);
    }
    return env;
}

QProcessEnvironment CleanEnviroment()
{
    return CleanEnviroment(QProcessEnvironment::systemEnvironment());
}
