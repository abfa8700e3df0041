#pragma once

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QListView>
#include <QPushButton>
#include <QSize>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "MessageBoxAnswerer.h"
#include "NbtBytes.h"
#include "StallPhase.h"
#include "accounts/MinecraftAccount.h"
#include "logs/LogModel.h"
#include "minecraft/MinecraftInstance.h"
#include "modpacks/BlockedMod.h"
#include "modpacks/PackLogoLoader.h"
#include "modplatform/PlatformRegistry.h"
#include "net/Download.h"
#include "net/NetJob.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourcePackFolderModel.h"
#include "resources/ShaderPackFolderModel.h"
#include "servers/ServersModel.h"
#include "settings/INISettingsObject.h"
#include "skins/SkinList.h"
#include "ui/dialogs/BlockedModsDialog.h"
#include "ui/dialogs/ExportInstanceDialog.h"
#include "ui/dialogs/ExportPackDialog.h"
#include "ui/framework/ModListView.h"
#include "ui/instance/pages/ScreenshotsPage.h"
#include "ui/logs/OtherLogsPage.h"
#include "ui/resourcepages/ModFolderPage.h"
#include "ui/themes/LogColors.h"
#include "worlds/WorldList.h"

// The stall benchmark's flows over the pages, lists and dialogs that read a folder's many files: worlds, logs,
// screenshots, skins, the server list, pack logos, the blocked-mods dialog's downloads folder, a mods folder's
// toggles, and one large download. Each lays out its files before its window; files that arrive during it are moved in
// from beside the folder, as a browser or the game finishes them, so the flow itself writes nothing on the main thread.
namespace StallBench {
// Moves a file laid out beforehand into `folder`: a rename on the same file system, as a finished download lands.
inline bool arrive(const QString& from, const QString& folder)
{
    return QDir().rename(from, folder + '/' + QFileInfo(from).fileName());
}

// 200 worlds shown as the worlds page shows them, a world copied in by another program, then the page's
// refresh.
inline FlowResult showAndRefreshWorlds(Phase& phase)
{
    constexpr int worlds = 200;
    QRandomGenerator random(23);
    const QString game = phase.launcher().instancesPath() + "/many-worlds/minecraft";
    const QString saves = game + "/saves";
    const QString incoming = game + "/incoming";
    using namespace NbtBytes;
    const auto writeLevel = [&](const QString& folder, int index) {
        QByteArray padding;
        for (int i = 0; i < 600; ++i)
            padding += longTag("t" + QByteArray::number(i), qint64(i) * 7919 + index);
        writeFile(folder + "/level.dat",
                  WorldFixture::levelDat(WorldFixture::dataMembers("World " + QByteArray::number(index)) +
                                         compoundTag("Player", padding)));
        writeFile(folder + "/region/r.0.0.mca", noise(random, 64 * 1024));
    };
    for (int i = 0; i < worlds; ++i)
        writeLevel(QString("%1/w%2").arg(saves).arg(i), i);
    writeLevel(incoming + "/Arrived", worlds);
    WorldList list(saves, game);
    StallWindow window;
    step([&] { list.startWatching(); });
    if (!waitFor([&] { return list.rowCount() == worlds; }))
        return {};
    if (!arrive(incoming + "/Arrived", saves) || !waitFor([&] { return list.rowCount() == worlds + 1; }))
        return {};
    step([&] { list.update(); });
    if (!waitFor([&] { return list.rowCount() == worlds + 1; }))
        return {};
    const FlowResult stall = window.close();
    list.stopWatching();
    return stall;
}

// An instance deleted while its window showed its worlds and folders: the window closes, so its 200 worlds and
// its mods, resource packs and shader packs stop being watched, and the instance goes in the same turn.
inline FlowResult closeAnInstanceWithItsLists(Phase& phase)
{
    constexpr int worlds = 200;
    constexpr int mods = 50;
    auto instance = phase.launcher().games().open("closing-lists");
    const QString game = instance->gameRoot();
    for (int i = 0; i < worlds; ++i)
        writeFile(QString("%1/saves/w%2/level.dat").arg(game).arg(i),
                  WorldFixture::levelDat(WorldFixture::dataMembers("World " + QByteArray::number(i))));
    for (int i = 0; i < mods; ++i)
        writeFile(QString("%1/mods/file%2.zip").arg(game).arg(i), "x");
    WorldList* worldList = instance->worldList();
    const QList<ResourceFolderModel*> folders{instance->loaderModList(), instance->resourcePackList(),
                                              instance->shaderPackList()};
    step([&] {
        worldList->startWatching();
        for (ResourceFolderModel* model : folders)
            model->startWatching();
    });
    const auto loaded = [&] {
        if (worldList->rowCount() != worlds)
            return false;
        // The packs' folders are watched however little they hold.
        return folders[0]->rowCount() == mods &&
               std::all_of(folders.cbegin(), folders.cend(), [](const ResourceFolderModel* model) {
                   return !model->isUpdating() && !model->hasPendingParseTasks();
               });
    };
    if (!waitFor(loaded)) {
        qCWarning(stallBench) << "worlds listed:" << worldList->rowCount() << "mods listed:" << folders[0]->rowCount();
        return {};
    }
    StallWindow window;
    step([&] {
        worldList->stopWatching();
        for (ResourceFolderModel* model : folders)
            model->stopWatching();
        instance.reset();
    });
    return window.close();
}

// The logs page over 2,000 logs, then "Delete all", answered yes: every log but the live one goes to the trash.
inline FlowResult deleteAllLogs(Phase& phase)
{
    constexpr int logs = 2000;
    const QString data = phase.dataPath() + "/many-logs";
    const QString live = data + "/logs/quillmere-launcher-0.log";
    writeFile(live, "live\n");
    for (int i = 0; i < logs; ++i)
        writeFile(QString("%1/logs/game-%2.log").arg(data).arg(i), QString("line %1\n").arg(i).toUtf8());
    LogColors colors;
    LogModel launcherLog;
    OtherLogsPage::Services services;
    services.colors = &colors;
    services.settings = phase.settings();
    services.launcherLog = &launcherLog;
    services.dataRoot = data;
    services.liveLogFile = live;
    const auto left = [&] { return QDir(data + "/logs").entryList(QDir::Files).size(); };
    StallWindow window;
    {
        OtherLogsPage page("logs", "Logs", "Logs", services);
        auto* box = page.findChild<QComboBox*>("selectLogBox");
        auto* clean = page.findChild<QPushButton*>("btnClean");
        if (!box || !clean)
            return {};
        // The page lists the launcher's own log, the live log file and the others.
        const auto listed = [box] { return box->findText("logs/", Qt::MatchStartsWith) >= 0 ? box->count() - 1 : 0; };
        step([&] { page.opened(); });
        if (!waitFor([&] { return listed() >= logs + 1; }))
            return {};
        // "Delete all" acts from a log that is shown, as the player picks one first.
        step([&] { box->setCurrentIndex(box->findText("logs/game-0.log")); });
        if (!waitFor([&] { return clean->isEnabled(); }))
            return {};
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        step([&] { clean->click(); });
        // The folder is looked at only once the window is closed: a listing of 2,000 names on this thread would
        // count as the page's own stall.
        if (!waitFor([&] { return listed() <= 1; })) {
            qCWarning(stallBench) << "listed:" << listed();
            return {};
        }
        page.closed();
    }
    const FlowResult result = window.close();
    if (!waitFor([&] { return left() == 1; })) {
        qCWarning(stallBench) << "logs left:" << left();
        return {};
    }
    return result;
}

// The screenshots page over 500 screenshots, all selected and deleted, answered yes.
inline FlowResult deleteScreenshots(Phase& phase)
{
    constexpr int screenshots = 500;
    QRandomGenerator random(50);
    const QString folder = phase.launcher().instancesPath() + "/screenshots/minecraft/screenshots";
    for (int i = 0; i < screenshots; ++i)
        writeFile(QString("%1/2026-12-31_%2.png").arg(folder).arg(i, 4, 10, QChar('0')), noisePng(random, 320, 180));
    StallWindow window;
    {
        ScreenshotsPage page(folder, phase.settings(), phase.launcher().services().net());
        step([&] { page.opened(); });
        auto* list = page.findChild<QListView*>("listView");
        auto* remove = page.findChild<QAction*>("actionDelete");
        if (!list || !remove)
            return {};
        const auto shown = [list] { return list->model() ? list->model()->rowCount(list->rootIndex()) : 0; };
        if (!waitFor([&] { return shown() == screenshots; }))
            return {};
        MessageBoxAnswerer answerer({QMessageBox::Yes});
        step([&] {
            list->selectAll();
            remove->trigger();
        });
        if (!waitFor([&] { return shown() == 0 && QDir(folder).entryList(QDir::Files).isEmpty(); })) {
            qCWarning(stallBench) << "screenshots shown:" << shown();
            return {};
        }
        page.closed();
    }
    return window.close();
}

// The screenshots page over 500 screenshots, shown, then every one selected and the selection cleared, three
// times, as Ctrl+A and a click beside them do.
inline FlowResult selectAllScreenshots(Phase& phase)
{
    constexpr int screenshots = 500;
    QRandomGenerator random(51);
    const QString folder = phase.launcher().instancesPath() + "/selected-shots/minecraft/screenshots";
    for (int i = 0; i < screenshots; ++i)
        writeFile(QString("%1/2026-12-31_%2.png").arg(folder).arg(i, 4, 10, QChar('0')), noisePng(random, 320, 180));
    StallWindow window;
    {
        ScreenshotsPage page(folder, phase.settings(), phase.launcher().services().net());
        step([&] { page.opened(); });
        auto* list = page.findChild<QListView*>("listView");
        auto* rename = page.findChild<QAction*>("actionRename");
        if (!list || !rename)
            return {};
        if (!waitFor([list] { return list->model() && list->model()->rowCount(list->rootIndex()) == screenshots; }))
            return {};
        for (int round = 0; round < 3; ++round) {
            step([list] { list->selectAll(); });
            // Every column of the folder's model is selected; the view shows one.
            if (!rename->isEnabled() || list->selectionModel()->selectedIndexes().size() < screenshots)
                return {};
            step([list] { list->selectionModel()->clearSelection(); });
        }
        page.closed();
    }
    return window.close();
}

// The screenshots page over 500 screenshots, one of them renamed five times, each until its row shows the name.
inline FlowResult renameScreenshot(Phase& phase)
{
    constexpr int screenshots = 500;
    QRandomGenerator random(52);
    const QString folder = phase.launcher().instancesPath() + "/renamed-shots/minecraft/screenshots";
    for (int i = 0; i < screenshots; ++i)
        writeFile(QString("%1/2026-12-31_%2.png").arg(folder).arg(i, 4, 10, QChar('0')), noisePng(random, 320, 180));
    StallWindow window;
    {
        ScreenshotsPage page(folder, phase.settings(), phase.launcher().services().net());
        step([&] { page.opened(); });
        auto* list = page.findChild<QListView*>("listView");
        if (!list)
            return {};
        // The view gets its model once the page's folder was made on the pool.
        if (!waitFor([list] { return list->model() != nullptr; }))
            return {};
        QAbstractItemModel* model = list->model();
        const auto rowNamed = [&](const QString& name) {
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (index.data().toString() == name)
                    return index;
            }
            return QModelIndex();
        };
        if (!waitFor([&] { return model->rowCount(list->rootIndex()) == screenshots; }))
            return {};
        QString name = "2026-12-31_0250";
        for (int round = 0; round < 5; ++round) {
            const QString next = QString("renamed-%1").arg(round);
            step([&] { model->setData(rowNamed(name), next); });
            if (!waitFor([&] { return rowNamed(next).isValid() && !rowNamed(name).isValid(); })) {
                qCWarning(stallBench) << "screenshot not renamed to" << next;
                return {};
            }
            name = next;
        }
        page.closed();
    }
    return window.close();
}

// The row named `name` below `parent` in `view`, once it is there.
inline QModelIndex shownRow(QTreeView* view, const QModelIndex& parent, const QString& name)
{
    QModelIndex found;
    waitFor([&] {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
            if (model->index(row, 0, parent).data().toString() == name)
                found = model->index(row, 0, parent);
        }
        return found.isValid();
    });
    return found;
}

// An export dialog made by `make(instance)` on an instance with 500 mods whose resource pages were never opened, its
// file tree `tree` shown and opened along `toMods` down to the mods, then closed; 3 times.
template <typename Make>
FlowResult openAndCloseExportDialog(Phase& phase, const char* tree, const QStringList& toMods, Make make)
{
    constexpr int mods = 500;
    auto instance = phase.launcher().games().open("export");
    for (int i = 0; i < mods; ++i)
        writeFile(QString("%1/mods/mod%2.jar").arg(instance->gameRoot()).arg(i), "jar");
    StallWindow window;
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<QDialog> dialog;
        step([&] {
            dialog = make(instance.get());
            dialog->show();
        });
        auto* files = dialog->findChild<QTreeView*>(tree);
        if (!files)
            return {};
        // The proxy sorts as rows arrive: only a persistent index stays on its row.
        QPersistentModelIndex folder = files->rootIndex();
        for (const QString& name : toMods) {
            folder = shownRow(files, folder, name);
            if (!folder.isValid())
                return {};
            step([&] { files->expand(folder); });
        }
        if (!waitFor([files, folder] { return files->model()->rowCount(folder) >= mods; }))
            return {};
        step([&] { dialog.reset(); });
    }
    return window.close();
}

inline FlowResult openAndCloseExportPack(Phase& phase)
{
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    return openAndCloseExportDialog(phase, "files", {"mods"}, [&](MinecraftInstance* instance) {
        return std::make_unique<ExportPackDialog>(instance, nullptr,
                                                  platforms.find(ModPlatform::ResourceProvider::MODRINTH),
                                                  *phase.launcher().services().net());
    });
}

inline FlowResult openAndCloseExportInstance(Phase& phase)
{
    return openAndCloseExportDialog(phase, "treeView", {"minecraft", "mods"}, [](MinecraftInstance* instance) {
        return std::make_unique<ExportInstanceDialog>(instance, nullptr);
    });
}

// The skins dialog's list over 300 skins, then 5 more saved into its folder one after another.
inline FlowResult loadAndAddSkins(Phase& phase)
{
    constexpr int skins = 300;
    constexpr int added = 5;
    QRandomGenerator random(30);
    const QString folder = phase.dataPath() + "/skins";
    const QString incoming = phase.dataPath() + "/incoming-skins";
    for (int i = 0; i < skins; ++i)
        writeFile(QString("%1/skin%2.png").arg(folder).arg(i), noisePng(random, 64, 64));
    for (int i = 0; i < added; ++i)
        writeFile(QString("%1/new%2.png").arg(incoming).arg(i), noisePng(random, 64, 64));
    const MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
    StallWindow window;
    {
        std::unique_ptr<SkinList> list;
        step([&] {
            list = std::make_unique<SkinList>(nullptr, folder, account);
            list->startWatching();
        });
        if (!waitFor([&] { return list->rowCount() == skins; }))
            return {};
        for (int i = 0; i < added; ++i)
            if (!arrive(QString("%1/new%2.png").arg(incoming).arg(i), folder) ||
                !waitFor([&] { return list->rowCount() == skins + i + 1; })) {
                qCWarning(stallBench) << "skins listed:" << list->rowCount();
                return {};
            }
        list->stopWatching();
    }
    return window.close();
}

// A servers.dat of 1 MB: "First" (or `firstName`) and numbered servers, each with an icon of 64 pixels.
inline QByteArray largeServerList(QRandomGenerator& random, const QByteArray& firstName, int* count)
{
    using namespace NbtBytes;
    QByteArray entries;
    int servers = 0;
    while (entries.size() < 1024 * 1024) {
        const QByteArray name = servers == 0 ? firstName : "Server " + QByteArray::number(servers);
        entries += stringTag("name", name) + stringTag("ip", "127.0.0.1:" + QByteArray::number(30000 + servers)) +
                   stringTag("icon", noisePng(random, 64, 64).toBase64()) + QByteArray(1, 0);
        ++servers;
    }
    *count = servers;
    return root(named(9, "servers") + QByteArray(1, 10) + i32(servers) + entries);
}

// A server list of 1 MB shown as the servers page shows it while the game runs, every row's name and icon
// painted; then the game saves the list again with one server renamed.
inline FlowResult showLargeServerList(Phase& phase)
{
    QRandomGenerator random(64);
    const QString game = phase.launcher().instancesPath() + "/many-servers/minecraft";
    int servers = 0;
    int serversLater = 0;
    writeFile(game + "/servers.dat", largeServerList(random, "First", &servers));
    // Beside the game folder, so the list's watcher sees only the replacement.
    const QString later = phase.launcher().instancesPath() + "/many-servers/servers.dat";
    writeFile(later, largeServerList(random, "Renamed", &serversLater));
    ServersModel::Options options;
    options.saveDelayMs = 500;
    StallWindow window;
    {
        ServersModel model(game, options);
        const auto paint = [&] {
            for (int row = 0; row < model.rowCount(); ++row) {
                model.data(model.index(row, 0), Qt::DisplayRole);
                model.data(model.index(row, 0), Qt::DecorationRole);
            }
        };
        // The game runs: the page watches its folder for the game's saves.
        model.setLocked(true);
        step([&] { model.setObserved(true); });
        if (!waitFor([&] { return model.rowCount() == servers; }))
            return {};
        step(paint);
        // As the game saves it: the new list takes the old one's name in one step.
        if (std::rename(QFile::encodeName(later).constData(), QFile::encodeName(game + "/servers.dat").constData()) !=
            0)
            return {};
        if (!waitFor([&] { return model.rowCount() == serversLater && model.serverAt(0)->name == "Renamed"; }))
            return {};
        step(paint);
        model.setObserved(false);
        model.setLocked(false);
    }
    return window.close();
}

// A player's edit of a 1 MB server list that the game saved again meanwhile (the page hidden, so nothing read
// it back): the save makes the edit again on the game's list, then the rows are painted.
inline FlowResult saveOverRewrittenServerList(Phase& phase)
{
    QRandomGenerator random(65);
    const QString game = phase.launcher().instancesPath() + "/rewritten-servers/minecraft";
    int servers = 0;
    int serversLater = 0;
    writeFile(game + "/servers.dat", largeServerList(random, "First", &servers));
    const QString later = phase.launcher().instancesPath() + "/rewritten-servers/servers.dat";
    writeFile(later, largeServerList(random, "Theirs", &serversLater));
    ServersModel::Options options;
    options.saveDelayMs = 60000;
    ServersModel model(game, options);
    model.setObserved(true);
    if (!waitFor([&] { return model.rowCount() == servers && !model.isReading(); }))
        return {};
    StallWindow window;
    step([&] { model.setName(1, "Mine"); });
    if (std::rename(QFile::encodeName(later).constData(), QFile::encodeName(game + "/servers.dat").constData()) != 0)
        return {};
    step([&] { model.saveIfDirty(); });
    // The game's rename of its first server and the player's rename of the second both land.
    if (!waitFor([&] {
            return model.rowCount() == serversLater && model.serverAt(0)->name == "Theirs" &&
                   model.serverAt(1)->name == "Mine" && fileText(game + "/servers.dat").contains("Theirs");
        }))
        return {};
    step([&] {
        for (int row = 0; row < model.rowCount(); ++row) {
            model.data(model.index(row, 0), Qt::DisplayRole);
            model.data(model.index(row, 0), Qt::DecorationRole);
        }
    });
    return window.close();
}

// 25 pack rows with logos of 256 pixels: each row's logo asked for as the list paints it, then painted once
// every logo has come.
inline FlowResult paintPackLogos(Phase& phase)
{
    constexpr int logos = 25;
    Modpacks::PackLogoLoader loader(*phase.launcher().services().net(), "ModrinthPacks", "Logo %1",
                                    Modpacks::PackLogoLoader::OnFailure::GiveUp, nullptr);
    int loaded = 0;
    QObject::connect(&loader, &Modpacks::PackLogoLoader::logoLoaded, &loader, [&loaded] { ++loaded; });
    const auto paint = [&] {
        for (int i = 0; i < logos; ++i) {
            const QString logo = QString("logo%1.png").arg(i);
            loader.iconOrRequest(logo, QUrl(phase.hosts().base() + "logos/" + logo), "screenshot-placeholder")
                .pixmap(QSize(48, 48));
        }
    };
    StallWindow window;
    step(paint);
    if (!waitFor([&] { return loaded == logos; }))
        return {};
    step(paint);
    return window.close();
}

// The blocked-mods dialog over a downloads folder of 5,000 entries, five of the pack's ten blocked files among
// them under their names; then the other five arrive one by one as the player downloads them.
inline FlowResult watchBlockedModsDownloads(Phase& phase)
{
    constexpr int entries = 5000;
    constexpr int blocked = 10;
    const QString root = phase.dataPath() + "/blocked";
    const QString downloads = root + "/Downloads";
    const QString incoming = root + "/incoming";
    QList<BlockedMod> mods;
    for (int i = 0; i < entries; ++i) {
        const bool isBlocked = i < blocked;
        const QString name = isBlocked ? QString("blocked-%1.jar").arg(i) : QString("file-%1.zip").arg(i);
        const QByteArray bytes = QByteArray::number(i) + " of the downloads";
        writeFile((isBlocked && i % 2 ? incoming : downloads) + '/' + name, bytes);
        if (isBlocked) {
            BlockedMod mod;
            mod.name = name;
            mod.hash = sha1Of(bytes);
            mod.websiteUrl = "https://www.curseforge.invalid/x";
            mod.targetFolder = "mods";
            mods << mod;
        }
    }
    INISettingsObject settings(root + "/launcher.cfg");
    settings.registerSetting("DownloadsDir", downloads);
    settings.registerSetting("CentralModsDir", root + "/mods");
    settings.registerSetting("DownloadsDirWatchRecursive", true);
    settings.registerSetting("MoveModsFromDownloadsDir", false);
    settings.registerSetting("NumberOfConcurrentTasks", 4);
    const auto matched = [&mods] {
        return std::count_if(mods.cbegin(), mods.cend(), [](const BlockedMod& mod) { return mod.matched; });
    };
    StallWindow window;
    {
        std::unique_ptr<BlockedModsDialog> dialog;
        step([&] {
            dialog = std::make_unique<BlockedModsDialog>(nullptr, &settings, "Blocked mods", "text", mods, "sha1");
            dialog->show();
        });
        if (!waitFor([&] { return matched() == blocked / 2; }))
            return {};
        for (int i = 1; i < blocked; i += 2) {
            const qsizetype before = matched();
            if (!arrive(QString("%1/blocked-%2.jar").arg(incoming).arg(i), downloads) ||
                !waitFor([&] { return matched() == before + 1; })) {
                qCWarning(stallBench) << "blocked files matched:" << matched();
                return {};
            }
        }
        dialog->hide();
    }
    return window.close();
}

// The mods page over 1,000 mods, all selected and disabled with its "Disable", then all enabled again with its
// "Enable"; each ends when every file has its new name and the rows show it.
inline FlowResult disableAndEnableThousandMods(Phase& phase)
{
    constexpr int mods = 1000;
    QRandomGenerator random(1000);
    auto instance = phase.launcher().games().open("toggled-mods");
    const QString folder = instance->gameRoot() + "/mods";
    for (int i = 0; i < mods; ++i)
        writeFile(QString("%1/toggle%2.jar").arg(folder).arg(i, 4, 10, QChar('0')),
                  modJar(random, QString("toggle%1").arg(i), 4 * 1024));
    ModFolderModel* model = instance->loaderModList();
    const auto settled = [model] {
        return model->rowCount() == mods && !model->isUpdating() && !model->hasPendingParseTasks() &&
               !model->hasPendingToggles();
    };
    const auto allAre = [model, settled](bool enabled) {
        if (!settled())
            return false;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->at(row).enabled() != enabled)
                return false;
        return true;
    };
    ModFolderPage page(instance.get(), model);
    page.resize(1000, 700);
    page.show();
    page.opened();
    if (!waitFor(settled))
        return {};
    StallWindow window;
    for (QAction* action : {page.actionDisableItem, page.actionEnableItem}) {
        // Ctrl+A, then the toolbar's button: two events, as the player gives them.
        step([&] { page.treeView()->selectAll(); });
        step([&] { action->trigger(); });
        if (!waitFor([&] { return allAre(action == page.actionEnableItem); })) {
            qCWarning(stallBench) << action->text() << "did not land";
            return {};
        }
    }
    page.closed();
    page.hide();
    return window.close();
}

// One download of 25 MiB into a file, as the game jar and runtimes come.
inline FlowResult downloadLargeFile(Phase& phase)
{
    const QString target = phase.dataPath() + "/large/download.bin";
    auto job = makeShared<NetJob>("large download", *phase.launcher().services().net());
    job->addNetAction(Net::Download::makeFile(QUrl(phase.hosts().base() + "large.bin"), target));
    StallWindow window;
    if (!runTask(*job) || QFileInfo(target).size() != phase.hosts().largeFileSize())
        return {};
    return window.close();
}
}  // namespace StallBench
