#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>
#include <memory>

#include "FakeModrinthApi.h"
#include "FixtureSettings.h"
#include "ModrinthFixtures.h"
#include "NetTestFixture.h"
#include "modplatform/PlatformRegistry.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "resources/ResourceFolderModel.h"
#include "settings/INISettingsObject.h"
#include "ui/resourcedownload/ResourceModel.h"

// A search model of the plainest kind over the Modrinth client: the page offset, the text and the sort order.
class PlainResourceModel final : public ResourceDownload::ResourceModel
{
    Q_OBJECT
public:
    explicit PlainResourceModel(const Net::Context& net) : ResourceModel(new ModrinthAPI(net), net) {}

    QString metaEntryBase() const override { return "ModrinthPacks"; }
    QVariant getInstalledPackVersion(ModPlatform::IndexedPack::Ptr) const override { return installedFileId; }
    bool checkVersionFilters(const ModPlatform::IndexedVersion& version) override
    {
        return !hiddenFileIds.contains(version.fileId.toString());
    }
    ResourceAPI::SearchArgs createSearchArguments() override
    {
        ResourceAPI::SearchArgs args;
        args.type = ModPlatform::ResourceType::Mod;
        args.offset = pageOffset();
        args.search = searchTerm();
        args.sorting = getCurrentSortingMethodByIndex();
        return args;
    }
    ResourceAPI::VersionSearchArgs createVersionsArguments(const QModelIndex& index) override
    {
        ResourceAPI::VersionSearchArgs args;
        args.pack = at(index.row());
        return args;
    }
    ResourceAPI::ProjectInfoArgs createInfoArguments(const QModelIndex& index) override { return {at(index.row())}; }

    void searchWithTerm(const QString& term, unsigned int sort = 0)
    {
        if (term == searchTerm() && term.isNull() == searchTerm().isNull() && sort == sortIndex())
            return;
        setSearchTerm(term);
        setSortIndex(sort);
        refresh();
    }
    // An index the model never hands out: one row past its end.
    QModelIndex indexPastTheEnd() { return createIndex(rowCount(), 0); }

    QVariant installedFileId;
    QStringList hiddenFileIds;
};

// A loopback Modrinth with an in-memory download cache that has the icon base, and the global settings the
// client and the pages read.
class ResourceDownloadFixture
{
public:
    ResourceDownloadFixture()
        : m_settings(m_net.dir()->filePath("launcher.cfg"), readFixtureSettings(m_net.dir()->filePath("launcher.cfg")))
        , modrinth(*m_net.server())
    {
        m_settings.registerSetting("ModrinthToken", QString());
        m_settings.registerSetting("ModMetadataDisabled", false);
        m_settings.registerSetting("ModDependenciesDisabled", false);
        for (const char* key : {"ModDownloadGeometry", "RPDownloadGeometry", "TPDownloadGeometry",
                                "ShaderDownloadGeometry", "DataPackDownloadGeometry"})
            m_settings.registerSetting(key, QString());
        m_started = m_net.start();
        modrinth.install(*m_net.context(), &m_settings);
        m_net.useCache()->addBase("ModrinthPacks", m_net.dir()->filePath("cache/modrinth"));
        m_net.cache()->addBase("FlameMods", m_net.dir()->filePath("cache/flame"));
        QDir(m_net.dir()->path()).mkpath("mods/.index");
        m_folder = std::make_unique<ResourceFolderModel>(QDir(m_net.dir()->filePath("mods")), nullptr, true, false);
        m_folder->setPlatforms(&m_platforms);
    }

    bool started() const { return m_started; }
    TestNetContext& net() { return *m_net.context(); }
    LoopbackHttpServer& server() { return *m_net.server(); }
    HttpMetaCache& cache() { return *m_net.cache(); }
    SettingsObject& settings() { return m_settings; }
    QString dir() { return m_net.dir()->path(); }
    // A resource folder the chosen downloads would go to.
    ResourceFolderModel* folder() { return m_folder.get(); }

    // `count` projects "p<first>".."p<first+count-1>", each with its own icon address unless one is given.
    static QJsonArray hits(int first, int count, const QString& icon = {})
    {
        QJsonArray array;
        for (int i = first; i < first + count; ++i) {
            QJsonObject project = ModrinthFixtures::project(QString("p%1").arg(i), QString("slug%1").arg(i),
                                                            QString("Project %1").arg(i));
            // No logo unless asked for: the fixture's default address is not a loopback one.
            project["icon_url"] = icon.isNull() ? QString() : icon;
            array.append(project);
        }
        return array;
    }
    // Serves search pages by their offset: `pages[offset]`, an empty page for any other offset.
    void serveSearchPages(const QHash<int, QJsonArray>& pages)
    {
        server().route("GET", "/v2/search", [pages](const LoopbackHttpServer::Request& request) {
            const int offset = FakeModrinthApi::queryValue(request, "offset").toInt();
            const QJsonArray hits = pages.value(offset);
            return LoopbackHttpServer::Response::ok(
                       ModrinthFixtures::bytes(QJsonObject{{"hits", hits}, {"total_hits", hits.size()}}))
                .header("Content-Type", "application/json");
        });
    }
    // The requests whose path starts with `prefix`.
    QList<LoopbackHttpServer::Request> requestsTo(const QString& prefix)
    {
        QList<LoopbackHttpServer::Request> matching;
        for (const auto& request : server().requests())
            if (request.path.startsWith(prefix))
                matching.append(request);
        return matching;
    }

private:
    NetTestFixture m_net;
    INISettingsObject m_settings;
    const ModPlatform::PlatformRegistry m_platforms = ModPlatform::PlatformRegistry::builtIn();
    std::unique_ptr<ResourceFolderModel> m_folder;
    bool m_started = false;

public:
    FakeModrinthApi modrinth;
};
