#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include "FixtureModIndex.h"
#include "ModrinthFixtures.h"
#include "StallPhase.h"
#include "StallRoadFlows.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthHostRules.h"
#include "resources/ModFolderModel.h"
#include "ui/resourcedownload/ResourceUpdateDialog.h"
#include "ui/widgets/ScrollMessageBox.h"

// The stall benchmark's flow over "Check for updates" on a large mods folder: every mod has a newer version
// with a changelog of its own.
namespace StallBench {
// A changelog of the usual kind: a heading, a list with links, code and emphasis.
inline QString benchChangelog(int mod)
{
    QString text = QString("## Changes in 1.%1\n\n").arg(mod);
    for (int line = 0; line < 15; ++line)
        text += QString("- Fixed [issue %1](https://example.invalid/issues/%1) with **%2** blocks and `code`\n")
                    .arg(mod * 100 + line)
                    .arg(line);
    return text + "\nThanks to *everyone* who reported them.\n";
}

inline QString benchDigest(int mod, char kind)
{
    return QString("%1%2").arg(QChar(kind)).arg(mod, 127, 10, QChar('0'));
}

// Closes the run's message boxes and reports as a player who reads and goes on does, and the review with
// Cancel, so nothing is downloaded.
class UpdateRunAnswers final : public QObject
{
public:
    UpdateRunAnswers()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* review = qobject_cast<ResourceUpdateDialog*>(modal)) {
                if (!m_reviewShown.isValid())
                    m_reviewShown.start();
                // A few turns of the review shown and painted before it is left.
                if (m_reviewShown.elapsed() > 200)
                    review->reject();
            } else if (auto* report = qobject_cast<ScrollMessageBox*>(modal)) {
                report->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->accept();
            }
        });
        m_poll.start(10);
    }

private:
    QTimer m_poll;
    QElapsedTimer m_reviewShown;
};

// 300 mods with their Modrinth records, each with an update: the check, its review shown, then left.
inline FlowResult checkForUpdatesOverManyMods(Phase& phase)
{
    constexpr int mods = 300;
    static const ModPlatform::PlatformRegistry platforms = ModPlatform::PlatformRegistry::builtIn();
    QJsonObject updates;
    for (int i = 0; i < mods; ++i) {
        QJsonObject file = ModrinthFixtures::file(QString("upd%1-2.jar").arg(i), true);
        file.insert("hashes", QJsonObject{{"sha512", benchDigest(i, 'f')}, {"sha1", QString(40, 'b')}});
        QJsonObject version =
            ModrinthFixtures::version(QString("v2-%1").arg(i), QString("p-upd%1").arg(i), "2024-02-01", {file});
        version.insert("version_number", "2.0");
        version.insert("changelog", benchChangelog(i));
        updates.insert(benchDigest(i, 'a'), version);
    }
    BenchServerThread server;
    QString api;
    if (!server.start([&](LoopbackHttpServer& http) {
            api = http.url("/v2").toString();
            http.route("POST", "/v2/version_files/update",
                       Response::ok(ModrinthFixtures::bytes(updates)).header("Content-Type", "application/json"));
        }))
        return {};
    Net::Context& net = *phase.launcher().services().net();
    Modrinth::Hosts modrinth = Modrinth::Hosts::builtIn();
    modrinth.api = api;
    Modrinth::registerHosts(net, nullptr, modrinth);
    // The other flows keep the pack hosts' Modrinth.
    const auto restore = qScopeGuard([&] {
        Modrinth::Hosts packHosts = Modrinth::Hosts::builtIn();
        packHosts.api = phase.hosts().base() + "mrapi";
        packHosts.files = phase.hosts().base();
        Modrinth::registerHosts(net, nullptr, packHosts);
    });

    const QString root = phase.launcher().instancesPath() + "/updates";
    writeFile(root + "/ovx-pack.json", gamePackFile());
    auto instance = phase.launcher().games().open("updates");
    if (!readPack(instance->getPackProfile()))
        return {};
    const QString folder = instance->gameRoot() + "/mods";
    ModFolderModel* model = instance->loaderModList();
    model->setPlatforms(&platforms);
    for (int i = 0; i < mods; ++i) {
        const QString slug = QString("upd%1").arg(i);
        writeFile(QString("%1/%2.jar").arg(folder, slug), "jar");
        const Packwiz::V1::Mod record = modrinthFixtureRecord(slug, benchDigest(i, 'a'));
        if (!writeFixtureModIndex(model->indexDir(), record, platforms))
            return {};
    }
    QSignalSpy loaded(model, &ResourceFolderModel::updateFinished);
    if (!model->update() || !waitFor([&] { return !loaded.isEmpty() && !model->hasPendingParseTasks(); }) ||
        model->rowCount() != mods) {
        qCWarning(stallBench) << "mods shown:" << model->rowCount();
        return {};
    }

    StallWindow window;
    UpdateRunAnswers answers;
    int rows = 0;
    step([&] {
        ResourceUpdateDialog dialog(nullptr, instance.get(), model, model->heldResources(), false,
                                    {ModPlatform::Fabric}, platforms);
        dialog.checkCandidates();
        rows = dialog.findChild<QTreeWidget*>("modTreeWidget")->topLevelItemCount();
        if (!dialog.wasAborted() && !dialog.hasNoUpdates())
            dialog.exec();
    });
    if (rows != mods) {
        qCWarning(stallBench) << "update rows:" << rows;
        return {};
    }
    return window.close();
}
}  // namespace StallBench
