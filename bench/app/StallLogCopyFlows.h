#pragma once

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "MessageBoxAnswerer.h"
#include "StallLogFlows.h"
#include "StallPhase.h"
#include "instances/InstanceList.h"
#include "launch/LaunchTask.h"
#include "logs/LogModel.h"
#include "net/BenchServerThread.h"
#include "settings/SettingsObject.h"
#include "ui/instance/pages/LogPage.h"
#include "ui/logs/LogView.h"

// The stall benchmark's flows over the console's Copy and Upload: the whole log joined and anonymised for the
// clipboard or a paste service.
namespace StallBench {
// A console page showing all of a long log (50,000 lines unless said), some of its lines naming the player's home
// folder and session.
struct LongLogConsole
{
    shared_qobject_ptr<LaunchTask> launch;
    std::unique_ptr<LogPage> page;
};

inline std::optional<LongLogConsole> showLongLog(Phase& phase,
                                                 const QString& id,
                                                 const Net::Context* net = nullptr,
                                                 int lines = 50000)
{
    BaseInstance* instance = listedInstance(phase, id);
    if (!instance)
        return {};
    LongLogConsole console{LaunchTask::create(instance), std::make_unique<LogPage>(instance, nullptr, net)};
    LogModel* model = console.launch->getLogModel().get();
    model->setMaxLines(100000);
    for (int i = 0; i < lines; ++i)
        model->append(MessageLevel::Info, i % 100 == 0 ? QString("Loading /home/alex/.minecraft/mods/mod%1.jar "
                                                                 "(Session ID is token:%1)")
                                                             .arg(i)
                                                       : gameLine(i));
    console.page->resize(900, 600);
    console.page->show();
    console.page->setInstanceLaunchTaskChanged(console.launch.get(), true);
    const auto* view = console.page->findChild<LogView*>("text");
    if (!waitFor([&] { return view->document()->blockCount() == model->rowCount() + 1; })) {
        qCWarning(stallBench) << "the console never showed all of the log";
        return {};
    }
    return console;
}

// "Copy" on the console over the long log.
inline FlowResult copyLongLog(Phase& phase)
{
    const auto console = showLongLog(phase, "copied-log");
    if (!console)
        return {};
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before the copy");
    StallWindow window;
    step([&] { console->page->findChild<QPushButton*>("btnCopy")->click(); });
    if (!waitFor([&] { return clipboard->text().startsWith("Loading /home/********/"); })) {
        qCWarning(stallBench) << "the log never reached the clipboard";
        return {};
    }
    return window.close();
}

// "Upload" on the console over the long log to a log-sharing service on the loopback, confirmed; it ends when
// the console names the link.
inline FlowResult uploadLongLog(Phase& phase)
{
    BenchServerThread server;
    QString base;
    if (!server.start([&](LoopbackHttpServer& http) {
            base = http.url("").toString(QUrl::StripTrailingSlash);
            http.route("POST", "/1/log", Response::ok(R"({"success":true,"url":"https://logs.example/long"})"));
        }))
        return {};
    SettingsObject* settings = phase.launcher().globalSettings();
    for (const auto& [key, value] :
         {std::pair<QString, QVariant>{"PastebinType", 3}, {"PastebinCustomAPIBase", base}}) {
        if (!settings->contains(key))
            settings->registerSetting(key, QVariant());
        settings->set(key, value);
    }
    const auto console = showLongLog(phase, "uploaded-log", phase.launcher().services().net());
    if (!console)
        return {};
    const LogModel* model = console->launch->getLogModel().get();
    const auto named = [model] {
        return model->rowCount() > 0 &&
               model->data(model->index(model->rowCount() - 1, 0)).toString().startsWith("Log uploaded to: ");
    };
    StallWindow window;
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    step([&] { console->page->findChild<QPushButton*>("btnPaste")->click(); });
    if (!waitFor(named)) {
        qCWarning(stallBench) << "the upload never ended; asked:" << answerer.titles();
        return {};
    }
    return window.close();
}
}  // namespace StallBench
