#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "StallPhase.h"
#include "accounts/AccountList.h"
#include "accounts/MinecraftAccount.h"
#include "app/SecretStoreTokenVault.h"
#include "meta/Index.h"
#include "meta/Version.h"
#include "minecraft/MinecraftInstance.h"
#include "modplatform/PlatformRegistry.h"
#include "resources/ModFolderModel.h"
#include "resources/ResourceDownloadTask.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

// The flows of the stall benchmark on the roads a player takes besides the pages' settings: mods downloaded
// from the download dialog, account changes, customized components, and the instance list under a thousand
// instances.
namespace StallBench {
// Reads the list's pack file on the pool and waits until its rows are in place; false when that failed.
inline bool readPack(PackProfile* profile)
{
    auto outcome = std::make_shared<std::optional<bool>>();
    profile->load(nullptr, [outcome](const PackProfile::Result& result) { *outcome = result.success; });
    return waitFor([outcome] { return outcome->has_value(); }) && **outcome;
}

// Twenty mods from the download dialog, each with its metadata record, one after another as a dependency set
// installs them.
inline FlowResult downloadModsWithMetadata(Phase& phase)
{
    constexpr int mods = 20;
    static const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    auto instance = phase.launcher().games().open("downloads");
    QDir().mkpath(instance->gameRoot() + "/mods");
    ModFolderModel* model = instance->loaderModList();
    model->setPlatforms(&platforms);
    model->startWatching();
    if (!waitFor([model] { return !model->isUpdating(); }))
        return {};
    StallWindow window;
    for (int i = 0; i < mods; ++i) {
        auto pack = std::make_shared<ModPlatform::IndexedPack>();
        pack->provider = ModPlatform::ResourceProvider::MODRINTH;
        pack->projectId = QString("bench-project-%1").arg(i);
        pack->slug = QString("bench-mod-%1").arg(i);
        pack->name = QString("Bench mod %1").arg(i);
        ModPlatform::IndexedVersion version;
        version.projectId = pack->projectId;
        version.fileId = QString("bench-version-%1").arg(i);
        version.versionNumber = "1.0";
        version.fileName = QString("mr%1.jar").arg(i);
        version.downloadUrl = phase.hosts().base() + QString("mr/mr%1.jar").arg(i);
        version.hashAlgorithm = "sha1";
        version.hash =
            QString::fromLatin1(QCryptographicHash::hash(phase.hosts().jars().at(i), QCryptographicHash::Sha1).toHex());
        ResourceDownloadTask task(*phase.launcher().services().net(), pack, version, model);
        if (!runTask(task))
            return {};
    }
    const QDir index(instance->gameRoot() + "/mods/.index");
    if (!waitFor([&] { return index.entryList({"*.pw.toml"}, QDir::Files).size() == mods; })) {
        qCWarning(stallBench) << "metadata records:" << index.entryList({"*.pw.toml"}, QDir::Files).size();
        return {};
    }
    return window.close();
}

// Ten account changes as a sign-in, a token refresh and the accounts page make them: an account added, then
// made the default.
inline FlowResult changeAccounts(Phase& phase)
{
    QTemporaryDir keys;
    AccountList accounts;
    accounts.setTokenVault(std::make_shared<SecretStoreTokenVault>(keys.filePath("user.key")));
    const QString file = phase.dataPath() + "/accounts.json";
    accounts.setListFilePath(file, true);
    accounts.loadList();
    StallWindow window;
    for (int i = 0; i < 5; ++i) {
        const QString name = QString("Player%1").arg(i);
        step([&] { accounts.addAccount(MinecraftAccount::createOffline(name)); });
        step([&] { accounts.setDefaultAccount(accounts.at(accounts.count() - 1)); });
        if (!waitFor([&] { return fileText(file).contains(name.toUtf8()); }))
            return {};
    }
    return window.close();
}

// "Customize" and "Revert" on the version page for five components, each pair's save waited for.
inline FlowResult customizeComponents(Phase& phase)
{
    constexpr int components = 5;
    const QString root = phase.launcher().instancesPath() + "/customized";
    writeFile(root + "/ovx-pack.json", gamePackFile());
    auto instance = phase.launcher().games().open("customized");
    PackProfile* profile = instance->getPackProfile();
    if (!readPack(profile))
        return {};
    Meta::Index* index = profile->metadataIndex();
    for (int i = 0; i < components; ++i) {
        const QString uid = QString("org.bench.lib%1").arg(i);
        index->get(uid);
        auto data = std::make_shared<VersionFile>();
        data->uid = uid;
        data->name = QString("Bench library %1").arg(i);
        data->version = "1.0";
        const auto version = index->get(uid, "1.0");
        version->setData(data);
        auto component = makeShared<Component>(profile, uid);
        component->m_version = "1.0";
        component->m_metaVersion = version;
        component->m_loaded = true;
        profile->appendComponent(component);
    }
    profile->saveNow();
    const QString patches = root + "/patches";
    StallWindow window;
    int failed = 0;
    for (int i = 0; i < components; ++i) {
        // The bench libraries are the last rows, in the order appended.
        const int row = profile->rowCount() - components + i;
        step([&] { failed += profile->customize(row) ? 0 : 1; });
        if (!waitFor([&] { return QFileInfo::exists(patches + QString("/org.bench.lib%1.json").arg(i)); }))
            return {};
        step([&] { failed += profile->revertToBase(row) ? 0 : 1; });
        if (!waitFor([&] { return !QFileInfo::exists(patches + QString("/org.bench.lib%1.json").arg(i)); }))
            return {};
    }
    if (failed) {
        qCWarning(stallBench) << failed << "customizations failed";
        return {};
    }
    return window.close();
}

// A thousand instances in the folder, as a player who kept them has, listed before the flow's window.
inline bool fillInstancesFolder(Phase& phase, int count)
{
    const QString folder = phase.launcher().instancesPath();
    for (int i = 0; i < count; ++i)
        writeFile(QString("%1/kept-%2/instance.cfg").arg(folder).arg(i),
                  QString("InstanceType=OneSix\nname=Kept %1\n").arg(i).toUtf8());
    InstanceList* list = phase.launcher().instances();
    list->rescan();
    return waitFor([list, count] { return list->count() >= count; });
}
}  // namespace StallBench
