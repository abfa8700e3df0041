#pragma once

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "StallPhase.h"
#include "ui/instance/settings/JavaWizardWidget.h"
#include "ui/themes/ThemeManager.h"

// The stall benchmark's flows over what a player types or picks in a form: a Java path typed key by key, and
// the icon theme switched under a window that shows the launcher's icons.
namespace StallBench {
// A Java path of 40 characters typed into the first-start Java form, one key per turn of the event loop,
// until the form has probed it.
inline FlowResult typeJavaPath(Phase& phase)
{
    QTemporaryDir root(QDir::tempPath() + "/qj-XXXXXX");
    const QString tail = "/bin/java";
    const QString folder = root.path() + '/' + QString(40 - root.path().size() - 1 - tail.size(), 'j');
    const QString java = folder + tail;
    if (java.size() != 40 || !QDir().mkpath(folder + "/bin"))
        return {};
    writeFile(java, "#!/bin/sh\nprintf 'os.arch=amd64\\njava.version=17.0.8\\njava.vendor=Bench\\n'\n");
    QFile::setPermissions(java, QFile::permissions(java) | QFile::ExeOwner);
    JavaWizardWidget form(phase.settings(), nullptr);
    form.initialize();
    form.findChild<QCheckBox*>("autodownloadCheckBox")->setChecked(false);
    auto* field = form.findChild<QLineEdit*>("javaPathTextBox");
    form.show();
    StallWindow window;
    for (const QChar key : java)
        step([&] { QTest::keyClicks(field, QString(key)); });
    if (!waitFor([&] { return form.javaStatus() != JavaWizardWidget::JavaStatus::Pending; })) {
        qCWarning(stallBench) << "the typed Java was never probed";
        return {};
    }
    return window.close();
}

// The icon theme switched five times, each switch followed by the paint of a tool bar of the icons the
// launcher's window shows, one of them a name no built-in theme has.
inline FlowResult switchIconTheme(Phase& phase)
{
    ThemeManager themes(phase.settings(), phase.dataPath() + "/iconthemes", phase.dataPath() + "/catpacks");
    QMainWindow window;
    auto* bar = window.addToolBar("icons");
    for (const char* name : {"new",        "viewfolder",    "settings",      "news",       "accounts",    "noaccount",
                             "copy",       "worlds",        "screenshots",   "log",        "notes",       "java",
                             "language",   "proxy",         "appearance",    "bug",        "checkupdate", "status-good",
                             "status-bad", "status-yellow", "externaltools", "loadermods", "star"})
        bar->addAction(QIcon::fromTheme(name), name);
    themes.setIconTheme("pe_colored");
    window.show();
    window.repaint();
    StallWindow stalls;
    for (const char* id : {"pe_dark", "flat", "breeze_light", "OSX", "pe_colored"})
        step([&] {
            themes.setIconTheme(id);
            window.repaint();
        });
    return stalls.close();
}
}  // namespace StallBench
