#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "StallRoadFlows.h"
#include "settings/Setting.h"
#include "ui/util/GuiUtil.h"

// The stall benchmark's flows over folders a player picks: the instances folder, and the start of a file dialog.
namespace StallBench {
// A player who kept 1000 instances points the launcher at a new folder, then back.
inline FlowResult changeInstancesFolder(Phase& phase)
{
    if (!fillInstancesFolder(phase, 1000)) {
        qCWarning(stallBench) << "the thousand instances were never listed";
        return {};
    }
    InstanceList* list = phase.launcher().instances();
    const QString kept = list->instancesFolder();
    const QString elsewhere = phase.dataPath() + "/elsewhere/instances";
    const Setting setting({"InstanceDir"});
    StallWindow window;
    step([&] { list->on_InstFolderChanged(setting, elsewhere); });
    if (!waitFor([&] { return list->instancesFolder() != kept && list->count() == 0; })) {
        qCWarning(stallBench) << "the new instances folder was never followed";
        return {};
    }
    step([&] { list->on_InstFolderChanged(setting, kept); });
    if (!waitFor([&] { return list->instancesFolder() == kept && list->count() >= 1000; })) {
        qCWarning(stallBench) << "the kept instances came back as" << list->count();
        return {};
    }
    return window.close();
}

// The "Add file" picker of a resource page, opened and closed by the player five times.
inline FlowResult openAndCloseAddFileDialog(Phase& phase)
{
    const QString start = phase.dataPath() + "/picked";
    QDir().mkpath(start);
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        QTimer::singleShot(50, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        step([&] { GuiUtil::BrowseForFiles("mods", "Add file", "Mods (*.jar *.zip)", start, nullptr); });
    }
    return window.close();
}
}  // namespace StallBench
