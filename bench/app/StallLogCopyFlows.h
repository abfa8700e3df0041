#pragma once

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>

#include "StallLogFlows.h"
#include "StallPhase.h"
#include "instances/InstanceList.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"
#include "ui/instance/pages/LogPage.h"
#include "ui/logs/LogView.h"

// The stall benchmark's flow over the console's Copy: the whole log joined and anonymised for the clipboard.
namespace StallBench {
// "Copy" on a console page showing 50,000 lines, some of them naming the player's home folder and session.
inline FlowResult copyLongLog(Phase& phase)
{
    constexpr int lines = 50000;
    const QString id = "copied-log";
    BaseInstance* instance = listedInstance(phase, id);
    if (!instance)
        return {};
    const shared_qobject_ptr<LaunchTask> launch = LaunchTask::create(instance);
    LogModel* model = launch->getLogModel().get();
    model->setMaxLines(100000);
    for (int i = 0; i < lines; ++i)
        model->append(MessageLevel::Info, i % 100 == 0 ? QString("Loading /home/alex/.minecraft/mods/mod%1.jar "
                                                                 "(Session ID is token:%1)")
                                                             .arg(i)
                                                       : gameLine(i));
    LogPage page(instance);
    page.resize(900, 600);
    page.show();
    page.setInstanceLaunchTaskChanged(launch.get(), true);
    const auto* view = page.findChild<LogView*>("text");
    if (!waitFor([&] { return view->document()->blockCount() == model->rowCount() + 1; })) {
        qCWarning(stallBench) << "the console never showed all of the log";
        return {};
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before the copy");
    StallWindow window;
    step([&] { page.findChild<QPushButton*>("btnCopy")->click(); });
    if (!waitFor([&] { return clipboard->text().startsWith("Loading /home/********/"); })) {
        qCWarning(stallBench) << "the log never reached the clipboard";
        return {};
    }
    return window.close();
}
}  // namespace StallBench
