#include "LauncherPartLaunch.h"

#include <QStandardPaths>

#include "filesystem/PathUtils.h"
#include "launch/LaunchHost.h"
#include "launch/LaunchTask.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/launch/SignInWatch.h"
#include "tasks/GuardedPoolRun.h"
#include "util/Commandline.h"
#include "util/MainThreadCheck.h"

namespace {
QStringConverter::Encoding outputEncodingOf(MinecraftInstance* instance)
{
    return instance->getJavaVersion().defaultsToUtf8() ? QStringConverter::Utf8 : QStringConverter::System;
}

// The class path entries in a form the Java runtime can open, joined for this system.
QString classPathText(const QStringList& entries)
{
    QStringList converted;
    converted.reserve(entries.size());
    for (const QString& entry : entries)
        converted.append(FS::getPathNameInLocal8bit(entry));
    return converted.join(':');
}
}  // namespace

LauncherPartLaunch::LauncherPartLaunch(LaunchTask* parent, MinecraftInstance* instance)
    : LaunchStep(parent), m_process(outputEncodingOf(instance)), m_instance(instance)
{
    if (instance->settings()->get("CloseAfterLaunch").toBool()) {
        m_signInWatch = new SignInWatch(this);
        // The step is deleted later than its launch: what lands between must not reach the launch.
        const QPointer<LaunchTask> launch(parent);
        // The launcher log is uploaded too: it gets the console's censoring.
        connect(&m_process, &LoggedProcess::log, m_signInWatch,
                [watch = m_signInWatch, launch](const QStringList& lines) {
                    if (launch)
                        watch->look(lines, launch->censorFilter());
                });
        // The game names its player once its window is up: the launcher can go.
        connect(m_signInWatch, &SignInWatch::signedIn, this, [launch] {
            if (launch)
                launch->host().closeLauncherWindows();
        });
    }
    connect(&m_process, &LoggedProcess::log, this, &LauncherPartLaunch::logLines);
    connect(&m_process, &LoggedProcess::outputEnded, this, &LauncherPartLaunch::outputEnded);
    connect(&m_process, &LoggedProcess::stateChanged, this, &LauncherPartLaunch::on_state);
}

void LauncherPartLaunch::failWith(const QString& untranslated, const QString& translated)
{
    emit logLine(untranslated, MessageLevel::Fatal);
    emitFailed(translated);
}

void LauncherPartLaunch::executeTask()
{
    MinecraftInstance* instance = m_instance;
    // The script builds the launch profile, which tells below whether the game needs the legacy jar.
    const LaunchScript script = instance->createLaunchScript(m_session, m_targetToJoin);
    if (!script.isValid()) {
        failWith(script.error(), script.error());
        return;
    }
    m_launchScript = script.text();

    QStringList args = instance->javaArguments();
    emit logLine("Java arguments:\n  " + m_parent->censorPrivateInfo(args.join(' ')) + "\n", MessageLevel::Launcher);

    m_process.setProcessEnvironment(instance->createLaunchEnvironment());
    m_process.setDetachable(true);

    // Split first, then expand inside each word: a variable's value (an instance name) can add no words.
    QStringList wrapper = Commandline::splitArgs(instance->getWrapperCommand().trimmed());
    for (QString& word : wrapper)
        word = m_parent->substituteVariables(word, false);
    const QString wrapperProgram = wrapper.isEmpty() ? QString() : wrapper.takeFirst();
    const bool legacy = instance->getLauncher() == "legacy" || instance->shouldApplyOnlineFixes();
    // The programs look along the search path, a look at each of its folders; the jars are looked for beside
    // the launcher.
    m_lookingUp = true;
    runOnPoolFor(
        this,
        [java = instance->settings()->get("JavaPath").toString(), wrapperProgram, legacy, &host = m_parent->host()] {
            MainThreadCheck::warnIfMain("looking up the programs a launch starts");
            return Programs{FS::ResolveExecutable(java),
                            wrapperProgram.isEmpty() ? QString() : QStandardPaths::findExecutable(wrapperProgram),
                            host.jarPath("NewLaunch.jar"), legacy ? host.jarPath("NewLaunchLegacy.jar") : QString()};
        },
        [this, wrapperProgram, wrapper, args, legacy, classPath = instance->getClassPath(),
         nativePath = instance->getNativePath()](const Programs& found) {
            m_lookingUp = false;
            if (!isRunning())
                return;
            if (m_abortAsked) {
                emitAborted();
                return;
            }
            if (const std::optional<QStringList> game = gameArguments(found, legacy, classPath, nativePath))
                start(found, wrapperProgram, wrapper, args + *game);
        });
}

std::optional<QStringList> LauncherPartLaunch::gameArguments(const Programs& found,
                                                             bool legacy,
                                                             QStringList classPath,
                                                             const QString& nativePath)
{
    if (found.launchJar.isEmpty()) {
        failWith("Launcher library could not be found. Please check your installation.",
                 tr("Launcher library could not be found. Please check your installation."));
        return std::nullopt;
    }
    if (legacy && found.legacyJar.isEmpty()) {
        failWith("Legacy launcher library could not be found. Please check your installation.",
                 tr("Legacy launcher library could not be found. Please check your installation."));
        return std::nullopt;
    }
    classPath.prepend(found.launchJar);
    if (legacy)
        classPath.prepend(found.legacyJar);
    const QStringList args = {"-Djava.library.path=" + FS::getPathNameInLocal8bit(nativePath), "-cp",
                              classPathText(classPath), "org.tavrolauncher.EntryPoint"};
    qDebug() << args.join(' ');
    return args;
}

void LauncherPartLaunch::start(const Programs& found,
                               const QString& wrapperProgram,
                               const QStringList& wrapper,
                               const QStringList& args)
{
    if (!wrapperProgram.isEmpty()) {
        if (found.wrapper.isEmpty()) {
            failWith(QString("The wrapper command \"%1\" couldn't be found.").arg(wrapperProgram),
                     tr("The wrapper command \"%1\" couldn't be found.").arg(wrapperProgram));
            return;
        }
        emit logLine("Wrapper command is:\n" + (QStringList(wrapperProgram) + wrapper).join(' ') + "\n\n",
                     MessageLevel::Launcher);
        // A bare name is started as found on the pool: given to the start, it would be looked up on PATH here. A
        // path stays the player's, relative to the game's folder.
        m_process.start(wrapperProgram.contains('/') ? wrapperProgram : found.wrapper,
                        wrapper + QStringList(found.java) + args, QIODevice::ReadWrite);
        return;
    }
    m_process.start(found.java, args, QIODevice::ReadWrite);
}

void LauncherPartLaunch::on_state(LoggedProcess::State state)
{
    switch (state) {
        case LoggedProcess::FailedToStart:
            failWith(QString("Could not launch Minecraft: %1").arg(m_process.errorString()),
                     tr("Could not launch Minecraft: %1").arg(m_process.errorString()));
            return;
        case LoggedProcess::Running:
            emit logLine(QString("Minecraft process ID: %1\n\n").arg(m_process.processId()), MessageLevel::Launcher);
            m_parent->setPid(m_process.processId());
            m_process.write(m_launchScript.toUtf8());
            m_mayProceed = true;
            emit readyForLaunch();
            return;
        case LoggedProcess::Finished:
        case LoggedProcess::Crashed:
        case LoggedProcess::Aborted:
            // The windows closed at the game's last lines are shown again after that close, not before it.
            if (m_signInWatch)
                m_signInWatch->afterLooked([this, state] { processEnded(state); });
            else
                processEnded(state);
            return;
        case LoggedProcess::NotRunning:
        case LoggedProcess::Starting:
            return;
    }
}

void LauncherPartLaunch::processEnded(LoggedProcess::State state)
{
    if (state != LoggedProcess::Finished) {
        gameEnded(false);
        return;
    }
    if (m_instance->settings()->get("CloseAfterLaunch").toBool())
        m_parent->host().showMainWindow();
    gameEnded(m_process.exitCode() == 0);
}

void LauncherPartLaunch::gameEnded(bool succeeded)
{
    m_parent->setPid(-1);
    m_instance->setMinecraftRunning(false);
    if (m_abortSent)
        emitAborted();
    else if (succeeded)
        emitSucceeded();
    else
        emitFailed(tr("Game crashed."));
}

void LauncherPartLaunch::proceed()
{
    if (!m_mayProceed)
        return;
    m_instance->setMinecraftRunning(true);
    m_process.write("launch\n");
    m_mayProceed = false;
}

bool LauncherPartLaunch::abort()
{
    // The game is not started yet: the look's end ends the step.
    if (m_lookingUp) {
        m_abortAsked = true;
        return true;
    }
    if (m_mayProceed) {
        m_mayProceed = false;
        m_abortSent = true;
        m_process.write("abort\n");
        return true;
    }
    const auto state = m_process.state();
    if (state == LoggedProcess::Starting || state == LoggedProcess::Running)
        m_process.kill();
    return true;
}
