/*
 * Runs pack installs, imports and updates under a StallWindow and hands back what the window
 * reports when it closes. Archive formats go through importArchive, which writes the pack to a
 * temporary folder first; platform formats go through installFromPage with a task that is already
 * built. An update first lays out an installed version on disk and then imports the new version's
 * archive over it. An empty FlowResult means failure, and the helpers pass it up unchanged. Flows
 * that use indexes, jars or addresses from phase.hosts() need those hosts started beforehand.
 */
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include "ArchiveFixture.h"
#include "InstancesLoadedHere.h"
#include "StallPhase.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/ftb/FTBPackInstallTask.h"
#include "modpacks/import/InstanceImportTask.h"
#include "modpacks/legacyftb/LegacyFTBPackInstallTask.h"
#include "modpacks/technic/SolderPackInstallTask.h"

// The pack flows of the stall benchmark: an install of each format from its platform page or as an imported
// archive, and the updates in place of a CurseForge and a Modrinth pack.
namespace StallBench {
// A pack archive imported as the platform pages and a drop do.
inline FlowResult importArchive(Phase& phase,
                                const QString& name,
                                const QString& archiveName,
                                const QList<ArchiveFixture::Entry>& entries,
                                const QMap<QString, QString>& extraInfo = {})
{
    // Must live until createThroughStaging has returned: the task gets only a URL to the archive,
    // and the folder is deleted with this object.
    QTemporaryDir folder;
    const QString archive = folder.filePath(archiveName);
    if (!ArchiveFixture::write(archive, entries))
        return {};
    // Opened after the archive is written, so preparing the fixture does not count towards the
    // stall. Building the task does count here, unlike in installFromPage.
    StallWindow window;
    auto* task = new InstanceImportTask(phase.packServices(), QUrl::fromLocalFile(archive), true, extraInfo);
    task->setTypedName(name);
    task->setConfirmUpdate(false);
    if (!phase.createThroughStaging(task, name))
        return {};
    return window.close();
}

// The folder has to be called "overrides", since curseForgeManifest names it so under its
// "overrides" key. The index goes in under the path its caller gave it, at the archive's root.
inline QList<ArchiveFixture::Entry> withOverrides(ArchiveFixture::Entry index)
{
    return {std::move(index), ArchiveFixture::file("overrides/config/bench.cfg", "a=1\n"),
            ArchiveFixture::file("overrides/options.txt", "lang:en_us\n")};
}

inline FlowResult installModrinth(Phase& phase)
{
    return importArchive(phase, "Modrinth Bench", "bench.mrpack",
                         withOverrides(ArchiveFixture::file("modrinth.index.json",
                                                            phase.hosts().modrinthIndex("Modrinth Bench", "v1", 0))));
}

inline FlowResult installCurseForge(Phase& phase)
{
    const FlowResult stall =
        importArchive(phase, "CurseForge Bench", "bench.zip",
                      withOverrides(ArchiveFixture::file(
                          "manifest.json", PackHosts::curseForgeManifest("CurseForge Bench", "1", 0, true))));
    // Tested only after a successful import, so a failed one does not bring a second, misleading
    // warning. The world arrives as file 100 of project 9100, a zip that must end up unpacked as
    // the folder "Bench World".
    if (stall && !phase.gameFolderOf("CurseForge Bench", "saves").contains("Bench World")) {
        qCWarning(stallBench).noquote() << "the pack's world is not in saves:"
                                        << phase.gameFolderOf("CurseForge Bench", "saves");
        return {};
    }
    // A player's install writes a metadata record for each mod.
    const QStringList records = phase.gameFolderOf("CurseForge Bench", "mods/.index").filter(".pw.toml");
    // The manifest lists 21 files, 20 mods and the world, but the count is compared with
    // g_packFiles: the world gets no mod record.
    if (stall && records.size() != g_packFiles) {
        qCWarning(stallBench).noquote() << "the pack's mods have" << records.size() << "metadata records, not"
                                        << g_packFiles;
        return {};
    }
    return stall;
}

// A pack installed from its platform page: the task staged and committed as `name`.
inline FlowResult installFromPage(Phase& phase, InstanceTask* task, const QString& name)
{
    // The caller has already constructed the task, so the window covers its settings, staging and
    // commit, but not its constructor.
    StallWindow window;
    task->setGlobalSettings(phase.launcher().globalSettings());
    if (!phase.createThroughStaging(task, name))
        return {};
    return window.close();
}

inline FlowResult installAtl(Phase& phase)
{
    return installFromPage(phase,
                           new ATLauncher::PackInstallTask(phase.packServices(), new AtlBenchAnswers, nullptr, "Bench",
                                                           "1", ATLauncher::InstallMode::Install),
                           "ATL");
}

inline FlowResult installFtb(Phase& phase)
{
    return installFromPage(phase,
                           new FTB::PackInstallTask(phase.packServices(), nullptr, phase.launcher().globalSettings(),
                                                    ftbBenchPack("FTB Bench"), "1"),
                           "FTB");
}

inline FlowResult installLegacyFtb(Phase& phase)
{
    // These values must agree with the route in PackHosts::serve: dir "Legacy", version "1.0"
    // written as 1_0, and the archive name Legacy.zip.
    LegacyFTB::Modpack pack;
    pack.name = "Legacy";
    pack.mcVersion = "1.20.1";
    pack.dir = "Legacy";
    pack.url = "Legacy.zip";
    return installFromPage(phase, new LegacyFTB::PackInstallTask(phase.packServices(), pack, "1.0"), "Legacy FTB");
}

inline FlowResult installTechnic(Phase& phase)
{
    // The Solder address, pack name and build have to lead to the route /solder/modpack/pack/1,
    // whose answer lists the four archives to fetch.
    return installFromPage(
        phase,
        new Technic::SolderPackInstallTask(*phase.launcher().services().net(), *phase.launcher().services().metadata(),
                                           QUrl(phase.hosts().base() + "solder"), "pack", "1", QString()),
        "Technic");
}

// An exported instance imported from its archive: a settings file of 300 values, its game folder and its pack file.
inline FlowResult importInstanceWithManySettings(Phase& phase)
{
    // Each value is its index times 7919, so they all differ: BenchSetting1=7919, up to
    // BenchSetting299=2367781.
    QByteArray settings = "[General]\nConfigVersion=1.3\nInstanceType=OneSix\nname=Settings Bench\n";
    for (int i = 0; i < 300; ++i)
        settings += QByteArray("BenchSetting") + QByteArray::number(i) + '=' + QByteArray::number(i * 7919) + '\n';
    return importArchive(
        phase, "Settings Bench", "settings.zip",
        {ArchiveFixture::file("instance.cfg", settings), ArchiveFixture::file("ovx-pack.json", gamePackFile()),
         ArchiveFixture::file("minecraft/options.txt", "lang:en_us\n")});
}

// A managed pack `name` installed at version `version` with the mods `prefix`0.jar.. and the kept record of its
// pack (`record`, at `recordPath`), then updated in place from `archiveName` holding `index` at `indexPath`.
struct PackUpdate
{
    // Serves three purposes: the folder made for the instance, its ManagedPackID, and the
    // original_instance_id that ties the import to it.
    QString id;
    QString type;
    QString name;
    QString version;
    // Has to match the file names the hosts offer, "cf" or "mr", so that the mods on disk are the
    // ones version 1 lists.
    QString prefix;
    // Relative to the instance's root, whereas indexPath is relative to the archive's.
    QString recordPath;
    QByteArray record;
    QString archiveName;
    QString indexPath;
    QByteArray index;
    QString newVersion;
};

inline FlowResult updatePack(Phase& phase, const PackUpdate& pack)
{
    // The instance's own name carries the version, such as "CurseForge Update 1", while
    // ManagedPackName holds the bare pack name.
    const QString root = phase.launcher().games().makeInstance(pack.id, {{"ManagedPack", true},
                                                                         {"ManagedPackType", pack.type},
                                                                         {"ManagedPackID", pack.id},
                                                                         {"ManagedPackName", pack.name},
                                                                         {"ManagedPackVersionName", pack.version},
                                                                         {"name", pack.name + ' ' + pack.version},
                                                                         {"InstanceType", "OneSix"}});
    writeFile(root + "/ovx-pack.json", gamePackFile());
    writeFile(root + '/' + pack.recordPath, pack.record);
    for (int i = 0; i < g_packFiles; ++i)
        writeFile(root + QString("/minecraft/mods/%1%2.jar").arg(pack.prefix).arg(i), phase.hosts().jars().at(i));
    // Comes after the files are written, so the list loads a complete instance, and before the
    // import, which refers to that instance by id.
    loadInstancesHere(*phase.launcher().instances());
    return importArchive(
        phase, pack.name, pack.archiveName, withOverrides(ArchiveFixture::file(pack.indexPath, pack.index)),
        {{"pack_id", pack.id}, {"pack_version_id", pack.newVersion}, {"original_instance_id", pack.id}});
}

// Version 2 replaces five of version 1's files.
inline FlowResult updateCurseForge(Phase& phase)
{
    const QString name = "CurseForge Update";
    // The fields are filled by position and nearly all are strings, so a swapped pair would still
    // compile. Files 2000 to 2019 become 2005 to 2024: fifteen stay, five go and five are new.
    return updatePack(phase, {"cfold", "flame", name, "1", "cf", "flame/manifest.json",
                              PackHosts::curseForgeManifest(name, "1", 0, false), "update.zip", "manifest.json",
                              PackHosts::curseForgeManifest(name, "2", 5, false), "2"});
}

inline FlowResult updateModrinth(Phase& phase)
{
    const QString name = "Modrinth Update";
    return updatePack(phase, {"mrold", "modrinth", name, "v1", "mr", "mrpack/modrinth.index.json",
                              phase.hosts().modrinthIndex(name, "v1", 0), "update.mrpack", "modrinth.index.json",
                              phase.hosts().modrinthIndex(name, "v2", 5), "v2"});
}

// The install flow, which must leave the instance with the id or name `name` with at least `mods` mods.
inline Flow installs(const QString& name, int mods, FlowResult (*install)(Phase&))
{
    // Captures by value because the returned flow is run after this function has ended. A stall
    // measured on an install that left too few mods is dropped, so an incomplete install cannot
    // pass as a fast one.
    return [name, mods, install](Phase& phase) -> FlowResult {
        const FlowResult stall = install(phase);
        if (stall && phase.gameFolderOf(name, "mods").size() < mods) {
            qCWarning(stallBench).noquote() << name << "has mods" << phase.gameFolderOf(name, "mods");
            return {};
        }
        return stall;
    };
}

}  // namespace StallBench
