#include "ATLPackListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "modpacks/ModpackLogging.h"
#include "modpacks/PackDescription.h"
#include "modpacks/PackListReply.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/ApiDownload.h"
#include "net/NetContext.h"
#include "util/Json.h"

namespace Atl {

QString shortenedPackDescription(const QString& description)
{
    return Modpacks::shortenedDescription(description);
}

QList<ATLauncher::IndexedPack> readListablePacks(const QJsonDocument& document)
{
    QList<ATLauncher::IndexedPack> found;
    const QJsonArray entries = document.array();
    found.reserve(entries.size());
    for (const QJsonValue& value : entries) {
        QJsonObject object = Json::requireIsType<QJsonObject>(value, "pack");
        ATLauncher::IndexedPack pack;
        ATLauncher::loadIndexedPack(pack, object);
        if (pack.versions.isEmpty() || pack.type != ATLauncher::PackType::Public || pack.system)
            continue;
        found.append(std::move(pack));
    }
    return found;
}

ListModel::ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent)
    : LoadedLogoPackList(
          net,
          settings,
          "ATLauncherPacks",
          "ATLauncher Icon Download %1",
          [](const ATLauncher::IndexedPack& pack) { return pack.safeName; },
          parent)
{}

ListModel::~ListModel()
{
    if (m_listJob)
        m_listJob->abort();
}

QString ListModel::logoUrl(const QString& safeName) const
{
    return ATLauncher::downloadBaseUrl(m_settings) + QString("launcher/images/%1").arg(safeName);
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    return rowData(index, role, [this](const ATLauncher::IndexedPack& pack) {
        return m_logos->iconOrRequest(pack.safeName, QUrl(logoUrl(pack.safeName)), "atlauncher-placeholder");
    });
}

void ListModel::request()
{
    if (m_listJob)
        m_listJob->abort();
    replacePacks({});

    auto job = makeShared<NetJob>("Atl::Request", m_net);
    const QUrl url(ATLauncher::downloadBaseUrl(m_settings) + "launcher/json/packsnew.json");
    auto [download, response] = Net::ApiDownload::makeByteArray(url);
    job->addNetAction(download);
    m_listJob = job;
    // Only the job still current reports: an aborted earlier one must not drop its successor.
    connect(job.get(), &NetJob::succeeded, this, [this, job = job.get(), response = response] {
        if (m_listJob.get() == job)
            requestFinished(response);
    });
    connect(job.get(), &NetJob::failed, this, [this, job = job.get()](QString reason) {
        if (m_listJob.get() == job)
            requestFailed(reason);
    });
    job->start();
}

void ListModel::requestFinished(QByteArray* responsePtr)
{
    const QByteArray response = *responsePtr;
    m_listJob.reset();

    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(response, "ATL");
    if (!document)
        return;
    QList<ATLauncher::IndexedPack> found;
    try {
        found = readListablePacks(*document);
    } catch (const Json::JsonException& e) {
        qCDebug(modpackLogC) << QString::fromUtf8(response);
        qCWarning(modpackLogC) << "Error while reading pack manifest from ATLauncher:" << e.cause();
        return;
    }
    appendPacks(found);
}

void ListModel::requestFailed(QString reason)
{
    Q_UNUSED(reason)
    m_listJob.reset();
}

}  // namespace Atl
