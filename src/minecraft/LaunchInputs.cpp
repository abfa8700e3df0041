// MinecraftInstance's launch inputs: Java arguments, environment, game arguments and launch script.
#include "MinecraftInstance.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "filesystem/PathUtils.h"
#include "gamefiles/AssetsUtils.h"
#include "java/JavaUtils.h"
#include "minecraft/LaunchScriptWriter.h"
#include "net/HttpMetaCache.h"
#include "net/NetContext.h"
#include "util/Json.h"
#include "versionmodel/LaunchProfile.h"

namespace {
// The Java runtime reads this as the file name for a heap dump, so it changes nothing while no
// dump is written. The name itself points to Intel drivers as its purpose, so its spelling
// matters.
const char* const heapDumpArgument =
    "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump";

// The custom library when native libraries are asked for; no library is detected on this system.
QString nativeOverridePath(SettingsObject* settings, const char* useKey, const char* customKey)
{
    // With the switch off, a custom path that is still stored in the settings is ignored.
    if (!settings->get(useKey).toBool())
        return {};
    return settings->get(customKey).toString();
}

// The first jar the library yields for the context, or nothing when it yields none.
QString firstJarOf(const Library& library, const RuntimeContext& context, const QString& localFolder)
{
    // The call fills five lists, but only the plain jars count here; value(0) gives an empty
    // string when that list is empty, where at(0) would be out of range.
    QStringList jars, natives, natives32, natives64;
    library.getApplicableFiles(context, jars, natives, natives32, natives64, localFolder);
    return jars.value(0);
}
}  // namespace

QStringList MinecraftInstance::getClassPath() const
{
    QStringList jars, nativeJars;
    // Without a profile the class path is empty. getNativeJars makes the same call and keeps the
    // other list, so a change to the arguments belongs in both.
    if (const auto profile = getPackProfile()->getProfile())
        profile->getLibraryFiles(runtimeContext(), jars, nativeJars, getLocalLibraryPath(), binRoot(), true);
    return jars;
}

QStringList MinecraftInstance::getNativeJars() const
{
    QStringList jars, nativeJars;
    if (const auto profile = getPackProfile()->getProfile())
        profile->getLibraryFiles(runtimeContext(), jars, nativeJars, getLocalLibraryPath(), binRoot(), true);
    return nativeJars;
}

QString MinecraftInstance::getMainClass() const
{
    const auto profile = getPackProfile()->getProfile();
    // An empty string means that there is no profile, or that the profile names no main class.
    return profile ? profile->getMainClass() : QString();
}

QStringList MinecraftInstance::getJarModFiles() const
{
    QStringList files;
    const auto profile = getPackProfile()->getProfile();
    if (!profile)
        return files;
    for (const Library::Ptr& jarMod : profile->getJarMods()) {
        // Jar mods are looked up in their own folder, unlike agents, which use the local library
        // folder. The files keep the profile's order, and a jar mod without one is skipped, so the
        // result can be shorter than the profile's list.
        const QString file = firstJarOf(*jarMod, runtimeContext(), jarModsDir());
        if (file.isEmpty())
            qWarning().noquote() << "Jar mod" << jarMod->name().serialize() << "has no file here; it is left out";
        else
            files.append(file);
    }
    return files;
}

// Collects the arguments that depend on the instance's content, after those of the base class: jar
// mod switches, the profile's own arguments, agents and native library overrides. javaArguments
// puts the result between its fixed arguments. Without a profile only the base arguments are
// returned, so the overrides are left out too.
QStringList MinecraftInstance::extraArguments()
{
    QStringList arguments = BaseInstance::extraArguments();
    const auto profile = getPackProfile()->getProfile();
    if (!profile)
        return arguments;
    // Jar mods that yield no file do not count, so a profile whose jar mods are all missing gets
    // neither switch.
    if (!getJarModFiles().isEmpty())
        arguments << "-Dfml.ignoreInvalidMinecraftCertificates=true"
                  << "-Dfml.ignorePatchDiscrepancies=true";
    const QStringList& profileArguments = profile->getAddnJvmArguments();
    if (!profileArguments.isEmpty()) {
        // The mapping is built once for all the arguments, and only when there are some, because
        // building it may look up the assets folder.
        const TokenMapping mapping = makeProfileVarMapping(profile);
        for (const QString& argument : profileArguments)
            arguments.append(replaceTokensIn(argument, mapping));
    }
    for (const Agent& agent : profile->getAgents()) {
        const QString jar = firstJarOf(*agent.library, runtimeContext(), getLocalLibraryPath());
        // A missing agent would stop the Java runtime before the game even starts.
        if (jar.isEmpty() || !launchFoundFile(jar)) {
            qWarning().noquote() << "Agent" << agent.library->name().serialize() << "has no file here; it is left out";
            continue;
        }
        // The agent's own argument follows an equals sign: jar a.jar with argument x=1 gives
        // -javaagent:a.jar=x=1, and without an argument just -javaagent:a.jar.
        arguments.append("-javaagent:" + jar + (agent.argument.isEmpty() ? QString() : "=" + agent.argument));
    }

    SettingsObject* settings = this->settings();
    const QString openAL = nativeOverridePath(settings, "UseNativeOpenAL", "CustomOpenALPath");
    const QString glfw = nativeOverridePath(settings, "UseNativeGLFW", "CustomGLFWPath");
    // The check takes the path as the settings spell it, because launchFactsQuestion asked with
    // that text; the absolute form is made only afterwards and might not be found among the
    // present files.
    if (!openAL.isEmpty() && launchFoundFile(openAL))
        arguments.append("-Dorg.lwjgl.openal.libname=" + QFileInfo(openAL).absoluteFilePath());
    if (!glfw.isEmpty() && launchFoundFile(glfw))
        arguments.append("-Dorg.lwjgl.glfw.libname=" + QFileInfo(glfw).absoluteFilePath());
    return arguments;
}

// Gathers the paths that extraArguments will check through launchFoundFile. The two must name the
// same files in the same spelling: once facts are set, a file that was not asked about counts as
// missing and its argument is dropped.
LaunchFacts::Question MinecraftInstance::launchFactsQuestion()
{
    LaunchFacts::Question question;
    question.resourcesDir = resourcesDir();
    const auto profile = getPackProfile()->getProfile();
    if (!profile)
        return question;
    // A profile without assets leaves the id empty, and LaunchFacts::answer then looks up no
    // assets folder.
    if (const auto assets = profile->getMinecraftAssets())
        question.assetsId = assets->id;
    for (const Agent& agent : profile->getAgents()) {
        // Only libraries that yield a jar are asked about; extraArguments leaves the others out
        // before it checks for presence.
        if (const QString jar = firstJarOf(*agent.library, runtimeContext(), getLocalLibraryPath()); !jar.isEmpty())
            question.files.append(jar);
    }
    SettingsObject* settings = this->settings();
    for (const QString& library : {nativeOverridePath(settings, "UseNativeOpenAL", "CustomOpenALPath"),
                                   nativeOverridePath(settings, "UseNativeGLFW", "CustomGLFWPath")}) {
        if (!library.isEmpty())
            question.files.append(library);
    }
    return question;
}

void MinecraftInstance::setLaunchFacts(std::optional<LaunchFacts> facts)
{
    // Passing nullopt clears the facts, after which launchFoundFile accepts every path again.
    m_launchFacts = std::move(facts);
}

bool MinecraftInstance::launchFoundFile(const QString& file) const
{
    // Without facts nothing was looked up, so each file is taken as present and no disk access
    // happens here. With facts, the path must equal an asked one character for character.
    return !m_launchFacts || m_launchFacts->presentFiles.contains(file);
}

QStringList MinecraftInstance::javaArguments()
{
    QStringList arguments{"-Duser.language=en"};
    arguments += extraArguments();
    arguments.append(heapDumpArgument);

    SettingsObject* settings = this->settings();
    const int min = settings->get("MinMemAlloc").toInt();
    const int max = settings->get("MaxMemAlloc").toInt();
    // The start size is always the smaller value, whichever way round the settings hold them.
    arguments.append(QString("-Xms%1m").arg(std::min(min, max)));
    // With MinMemAlloc 4096 and MaxMemAlloc 1024 the result is -Xms1024m and -Xmx4096m. A start
    // size above the maximum would keep the Java runtime from starting.
    arguments.append(QString("-Xmx%1m").arg(std::max(min, max)));

    const JavaVersion java = getJavaVersion();
    // Only a runtime with a permanent generation gets this option. A setting of 64 adds nothing,
    // while 128 gives -XX:PermSize=128m.
    if (java.requiresPermGen()) {
        const int permGen = settings->get("PermGen").toInt();
        if (permGen != 64)
            arguments.append(QString("-XX:PermSize=%1m").arg(permGen));
    }
    // Option and value are two separate arguments. Java before version 9 has no modules and
    // refuses to start on this option, hence the check; it opens java.net to reflection from code
    // on the class path.
    if (java.isModular() && shouldApplyOnlineFixes())
        arguments << "--add-opens"
                  << "java.base/java.net=ALL-UNNAMED";
    return arguments;
}

bool MinecraftInstance::shouldApplyOnlineFixes()
{
    // Both are needed: the trait from the profile and the user's setting. The answer steers the
    // Java arguments and is also handed to the launch script, so the two agree.
    return traits().contains("legacyServices") && settings()->get("OnlineFixes").toBool();
}

QString MinecraftInstance::getLauncher()
{
    return isLegacy() ? "legacy" : "standard";
}

QMap<QString, QString> MinecraftInstance::getVariables()
{
    const QString javaPath = settings()->get("JavaPath").toString();
    // An empty JavaPath stays empty instead of being resolved to some folder. INST_JAVA_ARGS is
    // the full argument list joined with spaces, so an argument that contains a space can no
    // longer be told apart in it. Building it runs javaArguments, so the launch facts, if set,
    // apply here too.
    return {
        {"INST_NAME", name()},
        {"INST_ID", id()},
        {"INST_DIR", QDir::toNativeSeparators(QDir(instanceRoot()).absolutePath())},
        {"INST_MC_DIR", QDir::toNativeSeparators(QDir(gameRoot()).absolutePath())},
        {"INST_JAVA",
         QDir::toNativeSeparators(javaPath.isEmpty() ? QString() : QFileInfo(javaPath).absoluteFilePath())},
        {"INST_JAVA_ARGS", javaArguments().join(' ')},
        {"NO_COLOR", "1"},
    };
}

// Layers three sources, where a later one replaces an earlier one of the same name: the cleaned
// environment, the instance variables, then the user's own. A custom INST_NAME therefore wins over
// the name from getVariables.
QProcessEnvironment MinecraftInstance::createEnvironment()
{
    QProcessEnvironment environment = CleanEnviroment();
    const QMap<QString, QString> variables = getVariables();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    const QVariantMap custom = Json::toMap(settings()->get("Env").toString());
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        // A name with "=" or NUL would reach the child as a different variable than the one written.
        if (it.key().isEmpty() || it.key().contains('=') || it.key().contains(QChar(0))) {
            qWarning().noquote() << "Ignoring the environment variable name" << it.key();
            continue;
        }
        // Values from the JSON become text, so a number 1 is passed on as "1".
        environment.insert(it.key(), it.value().toString());
    }
    return environment;
}

QProcessEnvironment MinecraftInstance::createLaunchEnvironment()
{
    return createEnvironment();
}

TokenMapping MinecraftInstance::makeProfileVarMapping(const std::shared_ptr<LaunchProfile>& profile) const
{
    const QString assetIndex = profile->getMinecraftAssets()->id;
    const HttpMetaCache* cache = m_net.metacache();
    // The stored assets folder is used only if it was looked up for this same index: facts for
    // index 5 do not serve a profile that now names index 8, and the folder is then worked out
    // here. The library folder has a fallback as well, since the cache can be null.
    return {
        {"profile_name", name()},
        {"version_name", profile->getMinecraftVersion()},
        {"version_type", profile->getMinecraftVersionType()},
        {"game_directory", QDir(gameRoot()).absolutePath()},
        {"game_assets", m_launchFacts && m_launchFacts->assetsId == assetIndex
                            ? m_launchFacts->assetsDir
                            : AssetsUtils::virtualAssetsDir(assetIndex).absolutePath()},
        {"assets_root", QDir::current().absoluteFilePath("assets")},
        {"assets_index_name", assetIndex},
        // The cache keeps its libraries in the data folder, which is the current folder.
        {"library_directory", cache ? cache->getBasePath("libraries") : QDir::current().absoluteFilePath("libraries")},
    };
}

// Turns the profile's argument template into the final list. Both parameters may be null: without
// a target no server or world is added, and without a session the account tokens get no value,
// which verboseDescription relies on to keep account data out of the log.
QStringList MinecraftInstance::processMinecraftArgs(const AuthSession::Ptr& session,
                                                    const MinecraftTarget::Ptr& target) const
{
    const auto profile = getPackProfile()->getProfile();
    if (!profile)
        return {};
    // Split before replacing, so a value with spaces stays one argument.
    QStringList arguments = profile->getMinecraftArguments().split(' ', Qt::SkipEmptyParts);
    for (const QString& tweaker : profile->getTweakers())
        arguments << "--tweakClass" << tweaker;

    // A server address takes precedence over a world. Address mc with port 25565 gives
    // --quickPlayMultiplayer mc:25565 if the profile has the trait, else --server mc --port 25565.
    // A world has no older form to fall back on, so without its trait it adds nothing.
    if (target && !target->address.isEmpty()) {
        if (profile->hasTrait("feature:is_quick_play_multiplayer"))
            arguments << "--quickPlayMultiplayer" << target->address + ':' + QString::number(target->port);
        else
            arguments << "--server" << target->address << "--port" << QString::number(target->port);
    } else if (target && !target->world.isEmpty() && profile->hasTrait("feature:is_quick_play_singleplayer")) {
        arguments << "--quickPlaySingleplayer" << target->world;
    }

    TokenMapping mapping = makeProfileVarMapping(profile);
    // The account values join the mapping before the loop below runs, because each argument is
    // replaced just once.
    if (session) {
        mapping.insert("auth_session", session->session);
        mapping.insert("auth_access_token", session->access_token);
        mapping.insert("auth_player_name", session->player_name);
        mapping.insert("auth_uuid", session->uuid);
        mapping.insert("user_properties", session->serializeUserProperties());
        mapping.insert("user_type", session->user_type);
    }
    for (QString& argument : arguments)
        argument = replaceTokensIn(argument, mapping);
    return arguments;
}

LaunchScript MinecraftInstance::createLaunchScript(const AuthSession::Ptr& session, const MinecraftTarget::Ptr& target)
{
    const auto profile = getPackProfile()->getProfile();
    if (!profile) {
        // The failure travels inside the returned script, so the caller has to look there for it;
        // no exception is thrown.
        LaunchScript script;
        script.fail(tr("The components of this instance could not be put together for a launch."));
        return script;
    }
    LaunchScriptValues values;
    values.mainClass = getMainClass();
    values.appletClass = profile->getAppletClass();
    values.target = target;
    // The target is left out here because values.target carries it to the script writer; passing
    // it in both places would also put its options among the game arguments.
    values.gameArguments = processMinecraftArgs(session, nullptr);
    values.windowTitle = windowTitle();
    values.windowParams = windowParams();
    values.instanceName = name();
    values.session = session;
    values.traits = profile->getTraits();
    values.onlineFixes = shouldApplyOnlineFixes();
    values.launcher = getLauncher();
    return LaunchScriptWriter::write(values);
}

// Gives the window size as text: "854x480" for a fixed size, the word "maximized" for the legacy
// launcher, and otherwise the size that fills the primary screen.
QString MinecraftInstance::windowParams()
{
    SettingsObject* settings = this->settings();
    const QString fixedSize = QString("%1x%2")
                                  .arg(settings->get("MinecraftWinWidth").toInt())
                                  .arg(settings->get("MinecraftWinHeight").toInt());
    if (!settings->get("LaunchMaximized").toBool())
        return fixedSize;
    if (isLegacy())
        return "maximized";
    // Without a GUI application there is no screen to ask, and the cast then gives null, as it
    // does when no application object exists. The fixed size is the fallback.
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return fixedSize;
    // The available size already leaves out areas such as a task bar.
    QSize size = screen->availableSize();
    // The launcher's own windows show how thick the window frames are on this desktop.
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        // The first visible top-level window is enough. With 1920x1040 available and margins of 8
        // left, 8 right, 31 top and 8 bottom, the result is 1904x1001. If no window is visible,
        // nothing is subtracted.
        if (window->type() == Qt::Window && window->isVisible()) {
            const QMargins frame = window->frameMargins();
            size -= QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
            break;
        }
    }
    return QString("%1x%2").arg(size.width()).arg(size.height());
}
