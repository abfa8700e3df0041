#pragma once

#include <QDir>
#include <QStringList>

#include "StallLogFlows.h"
#include "StallPhase.h"
#include "instances/InstanceList.h"
#include "launch/LaunchTask.h"
#include "launch/LoggedProcess.h"
#include "logs/LogModel.h"
#include "minecraft/launch/SignInWatch.h"

// The stall benchmark's flow over a modded game's start: thousands of lines in full pipe reads, log4j events
// among plain lines, each line looked over for the player's secrets.
namespace StallBench {
// Six lines of a modded start: three plain lines (a warning, a stack frame) and one log4j event over three.
inline void appendModdedStartLines(int group, QStringList& lines)
{
    lines << QString("[12:00:%1] [main/INFO]: Loading mod number %2 for the token holder Alex")
                 .arg(group % 60, 2, 10, QChar('0'))
                 .arg(group)
          << QString("[12:00:%1] [main/WARN]: Mod %2 uses a deprecated registry")
                 .arg(group % 60, 2, 10, QChar('0'))
                 .arg(group)
          << QString("\tat net.game.mods.Loader.load(Loader.java:%1)").arg(group)
          << QString(R"(<log4j:Event logger="ModLoader" timestamp="1700000%1" level="INFO" thread="main">)")
                 .arg(group % 1000, 3, 10, QChar('0'))
          << QString(
                 "<log4j:Message><![CDATA[Registered %1 blocks for session secret-session-id]]>"
                 "</log4j:Message>")
                 .arg(group)
          << QString("</log4j:Event>");
}

// The launch of a modded start: the player's secrets to censor, and a log that keeps every line.
inline shared_qobject_ptr<LaunchTask> moddedStartLaunch(BaseInstance* instance)
{
    shared_qobject_ptr<LaunchTask> launch = LaunchTask::create(instance);
    launch->setCensorFilter({{"secret-session-id", "<SESSION ID>"},
                             {"0123456789abcdef0123456789abcdef", "<ACCESS TOKEN>"},
                             {"Alex", "<PLAYER>"}});
    launch->getLogModel()->setMaxLines(100000);
    return launch;
}

// A modded start printing 10,000 lines in reads of 600 into a console that follows them: the parse, the level
// guess and the censoring of every line.
inline FlowResult moddedStartLogBursts(Phase& phase)
{
    constexpr int groups = 1667;
    constexpr int entriesPerGroup = 4;
    constexpr int perRead = 600;
    const QString id = "modded-start-log";
    BaseInstance* instance = listedInstance(phase, id);
    if (!instance)
        return {};
    const shared_qobject_ptr<LaunchTask> launch = moddedStartLaunch(instance);
    LogModel* model = launch->getLogModel().get();
    ConsoleView console(model);
    QStringList lines;
    for (int group = 0; group < groups; ++group)
        appendModdedStartLines(group, lines);
    StallWindow window;
    for (qsizetype first = 0; first < lines.size(); first += perRead) {
        const QStringList read = lines.mid(first, perRead);
        step([&] { launch->onLogLines(read, MessageLevel::StdOut); });
        turnFor(10);
    }
    if (!waitFor([&] { return console.showsAll(*model) && model->rowCount() == groups * entriesPerGroup; })) {
        qCWarning(stallBench) << "the console never showed all of the modded start's lines" << model->rowCount();
        return {};
    }
    return window.close();
}

// The same start coming through the game's own process, a child that echoes each burst written to it, with the
// launcher set to close once the game names its player (near the end): every read turned into lines, and every
// line censored for the launcher log until that line.
inline FlowResult moddedStartThroughItsProcess(Phase& phase)
{
    constexpr int groups = 1667;
    constexpr int perRead = 600;
    BaseInstance* instance = listedInstance(phase, "modded-start-process");
    if (!instance)
        return {};
    const shared_qobject_ptr<LaunchTask> launch = moddedStartLaunch(instance);
    LogModel* model = launch->getLogModel().get();
    ConsoleView console(model);
    QStringList lines;
    for (int group = 0; group < groups; ++group) {
        appendModdedStartLines(group, lines);
        if (group == groups * 9 / 10)
            lines << "[12:00:00] [main/INFO]: Setting user: Alex";
    }
    LoggedProcess process(QStringConverter::Utf8);
    QObject::connect(&process, &LoggedProcess::log, launch.get(), &LaunchTask::onLogLines);
    SignInWatch watch;
    QObject::connect(&process, &LoggedProcess::log, &watch,
                     [&](const QStringList& read) { watch.look(read, launch->censorFilter()); });
    int closed = 0;
    QObject::connect(&watch, &SignInWatch::signedIn, [&closed] { ++closed; });
    process.start("cat", {}, QIODevice::ReadWrite);
    if (!waitFor([&] { return process.state() == LoggedProcess::Running; })) {
        qCWarning(stallBench) << "the echoing child never ran";
        return {};
    }
    StallWindow window;
    for (qsizetype first = 0; first < lines.size(); first += perRead) {
        const QByteArray read = (lines.mid(first, perRead).join('\n') + '\n').toUtf8();
        step([&] { process.write(read); });
        turnFor(10);
    }
    step([&] { process.closeWriteChannel(); });
    // Four entries a group, the player's line and the child's exit line.
    const int entries = groups * 4 + 2;
    if (!waitFor([&] {
            return process.state() == LoggedProcess::Finished && console.showsAll(*model) &&
                   model->rowCount() == entries;
        }) ||
        closed != 1) {
        qCWarning(stallBench) << "the start through its process never showed all of its lines" << model->rowCount()
                              << closed;
        return {};
    }
    return window.close();
}
}  // namespace StallBench
