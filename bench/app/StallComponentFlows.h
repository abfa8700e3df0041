#pragma once

#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QRandomGenerator>
#include <memory>
#include <optional>

#include "StallPackHosts.h"
#include "StallPhase.h"
#include "StallRoadFlows.h"
#include "app/SecretStore.h"
#include "instances/InstanceShortcut.h"
#include "minecraft/MinecraftInstance.h"
#include "versionmodel/PackProfile.h"

// The flows of the stall benchmark that copy a player's chosen files into an instance or write its first files
// elsewhere: jar mods and component files added on the version page, desktop shortcuts, the first sign-in's key.
namespace StallBench {
// Five jar mods of 4 MiB added on the version page, then five component files imported, each waited for in the
// pack file.
inline FlowResult addJarModsAndImportComponents(Phase& phase)
{
    constexpr int count = 5;
    const QString root = phase.launcher().instancesPath() + "/jarmods";
    writeFile(root + "/ovx-pack.json", gamePackFile());
    const QString chosen = phase.dataPath() + "/chosen";
    QRandomGenerator random(5);
    QStringList jars, components;
    for (int i = 0; i < count; ++i) {
        QByteArray jar(4 << 20, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(jar.data()), jar.size() / 4);
        jars << QString("%1/mod-%2.jar").arg(chosen).arg(i);
        writeFile(jars.last(), jar);
        components << QString("%1/org.bench.imported%2.json").arg(chosen).arg(i);
        writeFile(
            components.last(),
            QString(R"({"formatVersion": 1, "uid": "org.bench.imported%1", "name": "Imported %1"})").arg(i).toUtf8());
    }
    auto instance = phase.launcher().games().open("jarmods");
    PackProfile* profile = instance->getPackProfile();
    if (!readPack(profile))
        return {};
    const auto packFile = [&] { return fileText(root + "/ovx-pack.json"); };
    StallWindow window;
    step([&] { profile->installJarMods(jars); });
    if (!waitFor([&] { return packFile().count("custom.jarmod.") == count && !profile->saveIsScheduled(); })) {
        qCWarning(stallBench) << "the jar mods never reached the pack file";
        return {};
    }
    std::optional<bool> taken;
    step([&] { profile->installComponents(components, [&taken](bool allTaken) { taken = allTaken; }); });
    if (!waitFor([&] { return taken.has_value() && packFile().contains("org.bench.imported4"); }) || !*taken) {
        qCWarning(stallBench) << "the components were never imported";
        return {};
    }
    if (const qsizetype jars = QDir(root + "/jarmods").entryList(QDir::Files).size(); jars != count) {
        qCWarning(stallBench) << "jar mods copied:" << jars;
        return {};
    }
    return window.close();
}

// Five desktop shortcuts to one instance, each with a 256-pixel icon.
inline FlowResult createShortcuts(Phase& phase)
{
    constexpr int count = 5;
    BaseInstance* instance = listedInstance(phase, "shortcuts");
    if (!instance)
        return {};
    QPixmap image(256, 256);
    image.fill(Qt::darkGreen);
    const QIcon icon(image);
    const QString desktop = phase.dataPath() + "/desktop";
    QDir().mkpath(desktop);
    QObject receiver;
    int done = 0, failed = 0;
    StallWindow window;
    for (int i = 0; i < count; ++i) {
        step([&] {
            InstanceShortcut::create(instance, QString("Bench %1").arg(i), {}, icon, ShortcutTarget::Desktop,
                                     QString("%1/Bench %2").arg(desktop).arg(i), {"/usr/bin/true", QString()},
                                     &receiver, [&](const InstanceShortcut::Result& result) {
                                         ++done;
                                         failed += result.ok() ? 0 : 1;
                                     });
        });
    }
    if (!waitFor([&] { return done == count; }) || failed) {
        qCWarning(stallBench) << "shortcuts made:" << done << "failed:" << failed;
        return {};
    }
    return window.close();
}

// The first sign-in of five players, each on a machine without a key yet: the key is made, then a token sealed.
inline FlowResult sealTheFirstSecrets(Phase& phase)
{
    constexpr int count = 5;
    QObject receiver;
    int sealed = 0;
    StallWindow window;
    for (int i = 0; i < count; ++i) {
        auto store = std::make_shared<SecretStore>(
            QString("%1/keys-%2/quillmere-launcher/user.key").arg(phase.dataPath()).arg(i));
        step([&] {
            store->prepare(&receiver, [&sealed, store] {
                sealed += store->seal("a refresh token", "account/token").isEmpty() ? 0 : 1;
            });
        });
        if (!waitFor([&] { return sealed == i + 1; })) {
            qCWarning(stallBench) << "secret" << i << "was never sealed";
            return {};
        }
    }
    return window.close();
}
}  // namespace StallBench
