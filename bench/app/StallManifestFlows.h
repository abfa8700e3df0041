#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "StallPhase.h"
#include "modpacks/atlauncher/ATLPackInstallTask.h"
#include "modpacks/atlauncher/ATLUserInteractionSupport.h"
#include "net/BenchServerThread.h"

// The manifest flows of the stall benchmark: a large pack's version manifest read and checked up to the point
// where its downloads would begin.
namespace StallBench {
// Cancels at the optional mods' question, which comes once the manifest is read and the game's version is
// known: the install goes no further than its downloads.
struct AtlStopAtTheChoice final : ATLauncher::UserInteractionSupport
{
    explicit AtlStopAtTheChoice(qsizetype& offered) : m_offered(offered) {}
    std::optional<QStringList> chooseOptionalMods(const ATLauncher::PackVersion&,
                                                  QList<ATLauncher::VersionMod> mods) override
    {
        m_offered = mods.size();
        return std::nullopt;
    }
    QString chooseVersion(std::shared_ptr<Meta::VersionList>, QString) override { return {}; }
    void displayMessage(QString) override {}

private:
    qsizetype& m_offered;
};

// A Configs.json of `mods` optional mods with the keys and texts a real one carries.
inline QByteArray atlLargeManifest(int mods)
{
    QJsonArray entries;
    for (int i = 0; i < mods; ++i) {
        const QString file = QString("large-mod-%1-1.20.1-4.2.%1.jar").arg(i);
        entries.append(QJsonObject{
            {"name", QString("Large Mod %1").arg(i)},
            {"version", QString("4.2.%1").arg(i)},
            {"url", "mods/" + file},
            {"file", file},
            {"md5", QString("%1").arg(i, 32, 16, QChar('0'))},
            {"filesize", 100000 + i},
            {"download", "server"},
            {"type", "mods"},
            {"client", true},
            {"server", "seperate"},
            {"optional", true},
            {"recommended", i % 2 == 0},
            {"website", QString("https://mods.invalid/large-mod-%1").arg(i)},
            {"description", QString("Large Mod %1 adds machines, ores and a guide book to the game; it works with "
                                    "the other mods of the pack and keeps its settings in config/large-mod-%1.toml.")
                                .arg(i)}});
    }
    return QJsonDocument(QJsonObject{{"version", "1"},
                                     {"minecraft", "1.20.1"},
                                     {"noConfigs", true},
                                     {"messages", QJsonObject{{"install", "Welcome"}}},
                                     {"mods", entries}})
        .toJson(QJsonDocument::Compact);
}

// An ATLauncher pack of 400 mods installed from its page until the player is asked for its optional mods.
inline FlowResult installLargeAtlUpToDownloads(Phase& phase)
{
    constexpr int mods = 400;
    const QByteArray manifest = atlLargeManifest(mods);
    BenchServerThread server;
    QString base;
    if (!server.start([&](LoopbackHttpServer& http) {
            base = http.url("/atl/").toString();
            http.route("GET", "/atl/packs/Large/versions/1/Configs.json", Response::ok(manifest));
        }))
        return {};
    SettingsObject* games = phase.launcher().globalSettings();
    const QVariant earlierBase = games->get(ATLauncher::downloadUrlOverride.name());
    games->set(ATLauncher::downloadUrlOverride.name(), base);
    qsizetype offered = 0;
    StallWindow window;
    auto* task = new ATLauncher::PackInstallTask(phase.packServices(), new AtlStopAtTheChoice(offered), nullptr,
                                                 "Large", "1", ATLauncher::InstallMode::Install);
    task->setGlobalSettings(games);
    // Ends aborted by the question's answer.
    phase.createThroughStaging(task, "ATL Large");
    const std::optional<qint64> stall = window.close();
    games->set(ATLauncher::downloadUrlOverride.name(), earlierBase);
    if (offered != mods) {
        qCWarning(stallBench) << "the install offered" << offered << "optional mods, not" << mods;
        return {};
    }
    return stall;
}
}  // namespace StallBench
