#pragma once

#include <QDir>
#include <QFont>
#include <QStringList>

#include "StallPhase.h"
#include "instances/InstanceList.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"
#include "ui/logs/LogFormatProxyModel.h"
#include "ui/logs/LogView.h"
#include "ui/themes/LogColors.h"

// The stall benchmark's flows over a game's console: a log page opened over a long log, and the game's output
// arriving in bursts while the page follows it.
namespace StallBench {
inline QString gameLine(int i)
{
    return QString("[12:%1:%2] [Render thread/INFO]: line %3 of the game's chatter about chunks and entities")
        .arg(i / 60 % 60, 2, 10, QChar('0'))
        .arg(i % 60, 2, 10, QChar('0'))
        .arg(i);
}

// A console as a log page shows it: the launch's log through the page's colours and font.
struct ConsoleView
{
    explicit ConsoleView(LogModel* model)
    {
        colors.foreground[MessageLevel::Warning] = QColor(Qt::darkYellow);
        colors.foreground[MessageLevel::Error] = QColor(Qt::red);
        proxy.setColors(&colors);
        proxy.setFont(QFont("Monospace", 10));
        view.resize(900, 600);
        view.setModel(&proxy);
        view.show();
        proxy.setSourceModel(model);
    }
    bool showsAll(const LogModel& model) const { return view.document()->blockCount() == model.rowCount() + 1; }
    LogColors colors;
    LogFormatProxyModel proxy;
    LogView view;
};

// A page opened over a 50,000-line log, as an instance window is while its game has run a while.
inline FlowResult openLogPageOverLongLog(Phase&)
{
    constexpr int lines = 50000;
    LogModel model;
    model.setMaxLines(100000);
    for (int i = 0; i < lines; ++i)
        model.append(i % 50 == 0 ? MessageLevel::Warning : MessageLevel::Info, gameLine(i));
    StallWindow window;
    std::unique_ptr<ConsoleView> console;
    step([&] { console = std::make_unique<ConsoleView>(&model); });
    if (!waitFor([&] { return console->showsAll(model); })) {
        qCWarning(stallBench) << "the log page never showed all of its lines";
        return {};
    }
    return window.close();
}

// 5,000 lines of a running game's output in bursts of 500, as the launch reads them from its pipe, into a
// console that follows them.
inline FlowResult streamLogBursts(Phase& phase)
{
    constexpr int bursts = 10;
    constexpr int perBurst = 500;
    const QString id = "streaming-log";
    BaseInstance* instance = listedInstance(phase, id);
    if (!instance)
        return {};
    const shared_qobject_ptr<LaunchTask> launch = LaunchTask::create(instance);
    LogModel* model = launch->getLogModel().get();
    ConsoleView console(model);
    QList<QStringList> chunks;
    for (int burst = 0; burst < bursts; ++burst) {
        QStringList chunk;
        for (int i = 0; i < perBurst; ++i)
            chunk.append(gameLine(burst * perBurst + i));
        chunks.append(chunk);
    }
    StallWindow window;
    for (const QStringList& chunk : std::as_const(chunks)) {
        step([&] { launch->onLogLines(chunk, MessageLevel::StdOut); });
        turnFor(20);
    }
    if (!waitFor([&] { return console.showsAll(*model) && model->rowCount() == bursts * perBurst; })) {
        qCWarning(stallBench) << "the console never showed all of the game's lines";
        return {};
    }
    const FlowResult stall = window.close();
    if (!console.view.following())
        qCWarning(stallBench) << "the console stopped following the game's lines";
    return stall;
}
}  // namespace StallBench
