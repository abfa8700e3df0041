#pragma once

#include <QDir>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include "InstancesLoadedHere.h"
#include "StallPhase.h"
#include "StallRoadFlows.h"
#include "minecraft/MinecraftInstance.h"
#include "minecraft/VanillaCreationTask.h"
#include "modplatform/PlatformRegistry.h"
#include "platform/WorkPool.h"
#include "resources/ModFolderModel.h"
#include "servers/ServersModel.h"
#include "tasks/DurableWrites.h"
#include "translations/TranslationsModel.h"
#include "versionmodel/PackProfile.h"
#include "worlds/WorldList.h"

// The flows of the stall benchmark that are not pack installs: each sets up outside its stall window, drives
// the launcher's classes as the page does and waits, bounded, for its work to land.
namespace StallBench {
// Five changes of `key` in `object`, one per turn of the event loop as a page applies them, each waited for in
// `file`.
inline FlowResult changeSettings(SettingsObject& object,
                                 const QString& file,
                                 const QString& key,
                                 const std::function<QVariant(int)>& valueOf)
{
    constexpr int changes = 5;
    StallWindow window;
    for (int i = 0; i < changes; ++i) {
        const QVariant value = valueOf(i);
        bool set = false;
        step([&] { set = object.set(key, value); });
        if (!set) {
            qCWarning(stallBench) << "could not set" << key;
            return {};
        }
        const QByteArray line = (key + '=' + value.toString()).toUtf8();
        if (!waitFor([&] { return fileText(file).contains(line); })) {
            qCWarning(stallBench) << key << "never reached" << file << fileText(file) << object.get(key);
            return {};
        }
    }
    return window.close();
}

inline Flow globalPage(const QString& key, std::function<QVariant(int)> valueOf)
{
    return [key, valueOf](Phase& phase) {
        return changeSettings(*phase.settings(), phase.dataPath() + "/quillmere-launcher.cfg", key, valueOf);
    };
}

inline Flow instancePage(const QString& overrideKey, const QString& key, std::function<QVariant(int)> valueOf)
{
    return [overrideKey, key, valueOf](Phase& phase) -> FlowResult {
        const QString id = "settings-" + key;
        BaseInstance* instance = listedInstance(phase, id);
        if (!instance)
            return {};
        SettingsObject& settings = *instance->settings();
        if (!overrideKey.isEmpty() && !settings.set(overrideKey, true))
            return {};
        return changeSettings(settings, phase.launcher().instancesPath() + '/' + id + "/instance.cfg", key, valueOf);
    };
}

// Twenty edits of the version page, then the deferred save waited out.
inline FlowResult editComponents(Phase& phase)
{
    const QString root = phase.launcher().instancesPath() + "/components";
    writeFile(root + "/ovx-pack.json", gamePackFile());
    auto instance = phase.launcher().games().open("components");
    PackProfile* profile = instance->getPackProfile();
    if (!readPack(profile))
        return {};
    StallWindow window;
    int failed = 0;
    for (int i = 0; i < 5; ++i)
        step([&] {
            failed += profile->installEmpty(QString("org.bench.c%1").arg(i), QString("Bench %1").arg(i)) ? 0 : 1;
        });
    for (int i = 0; i < 5; ++i)
        step([&] { profile->move(profile->rowCount() - 1 - i % 3, PackProfile::Up); });
    for (int i = 0; i < 5; ++i)
        step([&] {
            const QModelIndex row = profile->index(profile->rowCount() - 1 - i, 0);
            failed += profile->setData(row, i % 2 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole) ? 0 : 1;
        });
    for (int i = 0; i < 5; ++i)
        step([&] { failed += profile->remove(QString("org.bench.c%1").arg(i)) ? 0 : 1; });
    const bool saved = waitFor([&] {
        const QByteArray onDisk = fileText(root + "/ovx-pack.json");
        return !profile->saveIsScheduled() && onDisk.contains("net.minecraft") && !onDisk.contains("org.bench");
    });
    if (failed || !saved) {
        qCWarning(stallBench) << failed << "component edits failed; saved:" << saved;
        return {};
    }
    return window.close();
}

inline FlowResult createInstances(Phase& phase)
{
    // Each commit brings the list in line with a folder a player who kept their instances has.
    if (!fillInstancesFolder(phase, 1000)) {
        qCWarning(stallBench) << "the thousand instances were never listed";
        return {};
    }
    const BaseVersion::Ptr version = phase.launcher().index()->get("net.minecraft", "1.20.1");
    const int before = phase.launcher().instances()->count();
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        auto* task = new VanillaCreationTask(*phase.launcher().services().net(),
                                             *phase.launcher().services().metadata(), version);
        if (!phase.createThroughStaging(task, QString("Created %1").arg(i)))
            return {};
    }
    if (phase.launcher().instances()->count() != before + 5)
        return {};
    return window.close();
}

// Twenty jars dropped on the mods page one by one, then removed one by one.
inline FlowResult installAndRemoveMods(Phase& phase)
{
    constexpr int mods = 20;
    auto instance = phase.launcher().games().open("mods");
    QDir().mkpath(instance->gameRoot() + "/mods");
    ModFolderModel* model = instance->loaderModList();
    model->startWatching();
    if (!waitFor([model] { return !model->isUpdating(); }))
        return {};
    QTemporaryDir downloads;
    for (int i = 0; i < mods; ++i)
        writeFile(downloads.filePath(QString("dropped%1.jar").arg(i)), phase.hosts().jars().at(i));
    StallWindow window;
    for (int i = 0; i < mods; ++i) {
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(downloads.filePath(QString("dropped%1.jar").arg(i)))});
        step([&] { model->dropMimeData(&drop, Qt::CopyAction, -1, -1, {}); });
    }
    if (!waitFor([model] { return model->rowCount() == mods && !model->isUpdating(); })) {
        qCWarning(stallBench) << "mods listed:" << model->rowCount();
        return {};
    }
    for (int left = mods; left > 0; --left) {
        step([&] { model->deleteResources({model->index(0, 0)}); });
        if (!waitFor([&] { return model->rowCount() == left - 1 && !model->isUpdating(); })) {
            qCWarning(stallBench) << "mods left:" << model->rowCount();
            return {};
        }
    }
    return window.close();
}

// One drop of 200 jars on the mods page, as a player drops a downloads folder's selection; the mods go again
// after the measured part, so the next round finds the folder as this one did.
inline FlowResult dropManyMods(Phase& phase)
{
    constexpr int mods = 200;
    auto instance = phase.launcher().games().open("dropped mods");
    QDir().mkpath(instance->gameRoot() + "/mods");
    ModFolderModel* model = instance->loaderModList();
    model->startWatching();
    if (!waitFor([model] { return !model->isUpdating(); }))
        return {};
    QTemporaryDir downloads;
    QList<QUrl> urls;
    const QList<QByteArray>& jars = phase.hosts().jars();
    for (int i = 0; i < mods; ++i) {
        const QString path = downloads.filePath(QString("dropped%1.jar").arg(i));
        writeFile(path, jars.at(i % jars.size()));
        urls << QUrl::fromLocalFile(path);
    }
    QMimeData drop;
    drop.setUrls(urls);
    StallWindow window;
    step([&] { model->dropMimeData(&drop, Qt::CopyAction, -1, -1, {}); });
    if (!waitFor([model] { return model->rowCount() == mods && !model->isUpdating(); })) {
        qCWarning(stallBench) << "mods listed:" << model->rowCount();
        return {};
    }
    const FlowResult result = window.close();
    QModelIndexList all;
    for (int row = 0; row < mods; ++row)
        all << model->index(row, 0);
    model->deleteResources(all);
    if (!waitFor([model] { return model->rowCount() == 0 && !model->isUpdating(); }))
        return {};
    return result;
}

// The only folder in `saves`, or empty when there is not exactly one.
inline QString onlyWorld(const QString& saves)
{
    const QStringList folders = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? saves + '/' + folders.first() : QString();
}

inline void writeWorld(const QString& folder, const QByteArray& name, QRandomGenerator& random)
{
    writeFile(folder + "/level.dat", WorldFixture::levelDat(WorldFixture::dataMembers(name)));
    for (int i = 0; i < 4; ++i)
        writeFile(folder + QString("/region/r.%1.0.mca").arg(i), noise(random, 1 << 20));
}

// A world renamed five times and copied three times, as the worlds page does.
inline FlowResult renameAndCopyWorlds(Phase& phase)
{
    QRandomGenerator random(17);
    const QString game = phase.launcher().instancesPath() + "/worlds/minecraft";
    const QString renamed = game + "/saves";
    const QString copied = game + "/copies";
    writeWorld(renamed + "/Bench", "Bench", random);
    writeWorld(copied + "/Bench", "Bench", random);
    // As the worlds page asks: through the list, which changes them on the pool and is told when they landed.
    WorldList saves(renamed, game);
    WorldList copies(copied, game);
    int landed = 0;
    bool allDone = true;
    for (WorldList* list : {&saves, &copies})
        QObject::connect(list, &WorldList::worldChangeFinished, list, [&](bool done) {
            ++landed;
            allDone = allDone && done;
        });
    StallWindow window;
    int asked = 0;
    for (int i = 0; i < 5; ++i) {
        const QString before = onlyWorld(renamed);
        step([&] { saves.renameWorld(before, QString("Renamed %1").arg(i)); });
        if (!waitFor([&] { return landed == asked + 1; }) || !allDone)
            return {};
        ++asked;
    }
    for (int i = 0; i < 3; ++i) {
        step([&] { copies.copyWorld(copied + "/Bench", QString("Copy %1").arg(i)); });
        if (!waitFor([&] { return landed == asked + 1; }) || !allDone)
            return {};
        ++asked;
    }
    return window.close();
}

// Ten edits of the servers page, then its save waited for.
inline FlowResult editServers(Phase& phase)
{
    const QString game = phase.launcher().instancesPath() + "/servers/minecraft";
    QDir().mkpath(game);
    ServersModel::Options options;
    // The page saves 5 s after the last edit; the save is what is measured, not the wait.
    options.saveDelayMs = 500;
    ServersModel servers(game, options);
    servers.setObserved(true);
    // The file is read on the pool before the page takes edits.
    if (!waitFor([&] { return !servers.isReading(); }))
        return {};
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        step([&] {
            const int row = servers.addEmptyRow(-1);
            servers.setName(row, QString("Server %1").arg(i));
        });
        step([&] { servers.setAddress(servers.rowCount() - 1, QString("127.0.0.1:%1").arg(25565 + i)); });
    }
    if (!waitFor([&] { return fileText(game + "/servers.dat").contains("127.0.0.1:25569"); }))
        return {};
    return window.close();
}

// German, then French, as the language page picks them: the translation fetched, put into effect and stored;
// then a language of its own from a gettext file of 300 KiB in the folder.
inline FlowResult switchLanguage(Phase& phase)
{
    const QString folder = phase.dataPath() + "/translations";
    QJsonObject languages;
    for (const char* key : {"de", "fr"})
        languages.insert(key, QJsonObject{{"translated", 900},
                                          {"untranslated", 80},
                                          {"fuzzy", 20},
                                          {"file", QString("ovx_%1.qm").arg(key)},
                                          {"sha1", sha1Of(phase.hosts().translation())},
                                          {"size", phase.hosts().translation().size()}});
    writeFile(
        folder + "/index_v2.json",
        QJsonDocument(QJsonObject{{"file_type", "OVX-TRANSLATION-INDEX"}, {"version", 2}, {"languages", languages}})
            .toJson());
    TranslationsModel::Services services;
    services.settings = phase.settings();
    services.net = phase.launcher().services().net();
    services.baseUrl = phase.hosts().base() + "translations/";
    services.systemLocale = "en_US";
    services.fetchMissingIndex = false;
    // Set-up, before the window: the folder as a start reads it.
    TranslationsModel model(folder, services,
                            TranslationsModel::readAtStart(folder, QString(), services.qtTranslationsPath));
    StallWindow window;
    for (const QString key : {"de", "fr"}) {
        step([&] {
            model.selectLanguage(key);
            model.updateLanguage(key);
        });
        step([&] { phase.settings()->set("Language", key); });
        const QByteArray line = ("Language=" + key).toUtf8();
        if (!waitFor([&] {
                return !model.isDownloadingTranslation() && model.selectedLanguage() == key &&
                       fileText(phase.dataPath() + "/quillmere-launcher.cfg").contains(line);
            }))
            return {};
    }
    QByteArray gettext;
    for (int i = 0; gettext.size() < 300 * 1024; ++i)
        gettext += QString("msgctxt \"StallBench\"\nmsgid \"Text %1\"\nmsgstr \"Wort %1\"\n\n").arg(i).toUtf8();
    writeFile(folder + "/pt.po", gettext);
    model.reloadLocalFiles();
    if (!waitFor([&] { return model.findLanguageAsOptional("pt").has_value(); }))
        return {};
    step([&] { model.selectLanguage("pt"); });
    if (!waitFor([] { return QCoreApplication::translate("StallBench", "Text 7") == QString("Wort 7"); }))
        return {};
    model.selectLanguage(TranslationsModel::builtinKey);
    return window.close();
}

// Closing in the application's order: its last saves while a window shows; then, with the windows gone, pool
// work waited for, the instance list, the settings and the download cache torn down (the cache's last index
// save happens here) and their writes waited for. Only what a window could show counts as a stall.
inline FlowResult closeLauncher(Phase& phase)
{
    const QString data = phase.dataPath() + "/closing";
    for (int i = 0; i < 20; ++i)
        writeFile(QString("%1/instances/i%2/instance.cfg").arg(data).arg(i),
                  QString("InstanceType=OneSix\nname=Instance %1\n").arg(i).toUtf8());
    QTemporaryDir keys;
    auto settings = std::make_unique<LauncherSettingsObject>(QStringList{data + "/quillmere-launcher.cfg"},
                                                             std::make_unique<SecretStore>(keys.filePath("user.key")));
    const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    registerGlobalSettings(settings.get(), {nullptr, QString(), 4096, &platforms});
    auto instances =
        std::make_unique<InstanceList>(settings.get(), data + "/instances", phase.launcher().services().gameType());
    loadInstancesHere(*instances);
    auto cache = std::make_unique<HttpMetaCache>(data + "/metacache");
    cache->addBase("general", data + "/cache");
    for (int i = 0; i < 200; ++i) {
        const QString name = QString("file%1.json").arg(i);
        writeFile(data + "/cache/" + name, "{}");
        const MetaEntry::Ptr entry = cache->resolveEntry("general", name);
        entry->setStale(false);
        cache->updateEntry(entry);
    }
    settings->set("ConsoleMaxLines", 12345);
    StallWindow window;
    // What runs while the windows still show: the application's last saves, handed to the pool.
    step([&] {
        instances->saveNow();
        instances->saveGroupList();
    });
    const FlowResult stall = window.close();
    // Then, as the application's end does once its windows are gone: the pool's work ends, the owners hand
    // over their last writes, and those land within a bound.
    Platform::workPool()->waitForDone();
    instances.reset();
    settings.reset();
    cache.reset();
    if (!DurableWrites::waitForAll(10000) || !QFile::exists(data + "/metacache"))
        return {};
    return stall;
}

// The event loop with nothing to do: what the machine's own load adds to every figure.
inline FlowResult idle(Phase&)
{
    StallWindow window;
    turnFor(1000);
    return window.close();
}

}  // namespace StallBench
