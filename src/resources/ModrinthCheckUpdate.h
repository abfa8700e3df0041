#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "modplatform/modrinth/ModrinthAPI.h"
#include "resources/CheckUpdateTask.h"
#include "tasks/PoolWork.h"

// The update check of resources whose metadata names Modrinth. Each file is known by its SHA-512 digest (the
// recorded one, else a fresh one); one bulk request per loader pass asks for the newest version of every file
// still unresolved, the instance's loaders first, then the other loaders the resources record. A file that
// cannot be hashed is reported and left out; a failed request is a warning, and what no pass resolves is
// reported as failed.
class ModrinthCheckUpdate final : public CheckUpdateTask
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModrinthCheckUpdate)
public:
    // `concurrency`: how many files are hashed at once.
    ModrinthCheckUpdate(const Net::Context& net,
                        const QList<Resource*>& resources,
                        const std::vector<Version>& gameVersions,
                        QList<ModPlatform::ModLoaderType> loaders,
                        ResourceFolderModel* resourceModel,
                        int concurrency);

    bool canAbort() const override { return true; }
    // The loaders of the passes, fallback loaders included.
    QList<ModPlatform::ModLoaderType> loaderList() const { return m_loaderList; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    void getUpdateModsForLoader(std::optional<ModPlatform::ModLoaderTypes> loader, bool forceModLoaderCheck);
    // A request that failed: the next pass goes on, and the end reports or warns of it.
    void passFailed(const QString& reason, const QStringList& digests);
    void checkVersionsResponse(const QByteArray& response, std::optional<ModPlatform::ModLoaderTypes> loader);
    // Offers the versions of the read answer, by digest, and goes on with the next loader.
    void offerUpdates(QHash<QString, ModPlatform::IndexedVersion> versions);
    void offerSomeUpdates();
    void offerUpdate(const QString& digest);
    void checkNextLoader();
    // Reports what no pass resolved and warns of the failed passes the report does not cover.
    void finishCheck();
    void advance();

    ModrinthAPI m_api;
    // The resources not yet resolved, by the digest of their file, in a stable order.
    QMap<QString, Resource*> m_hashToResource;
    const QString m_hashType;
    int m_loaderIndex = 0;
    qsizetype m_instanceLoaderCount = 0;
    int m_concurrency;
    // The read answer of the current pass, and the digests not looked at yet.
    QHash<QString, ModPlatform::IndexedVersion> m_answered;
    QStringList m_unoffered;
    // Each failed pass's reason with the digests it asked about.
    QList<std::pair<QString, QStringList>> m_passFailures;
    // The reason of the last failed pass that asked about a digest no later pass answered.
    QHash<QString, QString> m_requestFailureOf;
    // The reading uses nothing above; a check that goes leaves it to end alone.
    PoolWork m_reading{this};
};
