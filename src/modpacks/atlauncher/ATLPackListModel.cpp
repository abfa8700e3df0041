#include "ATLPackListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "modpacks/ModpackLogging.h"
#include "modpacks/PackDescription.h"
#include "modpacks/PackListReply.h"
#include "modpacks/atlauncher/ATLauncherUrls.h"
#include "net/ApiDownload.h"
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
        // The checked reader builds its error texts up front: only an entry that is no object goes through it.
        QJsonObject object = value.isObject() ? value.toObject() : Json::requireIsType<QJsonObject>(value, "pack");
        ATLauncher::IndexedPack pack;
        ATLauncher::loadIndexedPack(pack, object);
        if (pack.versions.isEmpty() || pack.type != ATLauncher::PackType::Public || pack.system)
            continue;
        found.append(std::move(pack));
    }
    return found;
}

namespace {
QString logoAddress(const SettingsObject* settings, const QString& safeName)
{
    return ATLauncher::downloadBaseUrl(settings) + QString("launcher/images/%1").arg(safeName);
}
}  // namespace

ListModel::ListModel(const Net::Context& net, const SettingsObject* settings, QObject* parent)
    : LoadedLogoPackList(net,
                         settings,
                         {"ATLauncherPacks", "ATLauncher Icon Download %1", "atlauncher-placeholder",
                          [](const ATLauncher::IndexedPack& pack) { return pack.safeName; },
                          [](const ATLauncher::IndexedPack& pack, const SettingsObject* settings) {
                              return QUrl(logoAddress(settings, pack.safeName));
                          }},
                         parent)
    , m_request(net)
{}

QString ListModel::logoUrl(const QString& safeName) const
{
    return logoAddress(m_settings, safeName);
}

void ListModel::request()
{
    replacePacks({});
    const QUrl url(ATLauncher::downloadBaseUrl(m_settings) + "launcher/json/packsnew.json");
    m_request.start("Atl::Request", Net::ApiDownload::makeByteArray(url), &ListModel::readIndex,
                    [this](const QList<ATLauncher::IndexedPack>& found) { appendPacks(found); });
}

QList<ATLauncher::IndexedPack> ListModel::readIndex(const QByteArray& response)
{
    const std::optional<QJsonDocument> document = Modpacks::parsePackListReply(response, "ATL");
    if (!document)
        return {};
    try {
        return readListablePacks(*document);
    } catch (const Json::JsonException& e) {
        qCDebug(modpackLogC) << QString::fromUtf8(response);
        qCWarning(modpackLogC) << "Error while reading pack manifest from ATLauncher:" << e.cause();
        return {};
    }
}

}  // namespace Atl
