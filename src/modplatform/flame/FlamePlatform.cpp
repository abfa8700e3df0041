#include "FlamePlatform.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "base/BuildConfig.h"
#include "modplatform/MetadataLookupReplies.h"
#include "modplatform/ProjectLinks.h"
#include "modplatform/flame/FlameAPI.h"
#include "modplatform/flame/FlameHostRules.h"

namespace ModPlatform {
QString FlamePlatform::projectUrl(const QVariant& projectId) const
{
    // One path segment, whatever the id holds.
    return BuildConfig.curseForgeSiteUrl + "/projects/" +
           QString::fromLatin1(QUrl::toPercentEncoding(projectId.toString()));
}

void FlamePlatform::registerHosts(Net::Context& context, const SettingsObject* settings) const
{
    Flame::registerHosts(context, settings, Flame::Hosts::fromSettings(settings));
}

std::shared_ptr<ResourceAPI> FlamePlatform::createClient(const Net::Context& net) const
{
    return std::make_shared<FlameAPI>(net);
}

std::optional<QString> FlamePlatform::lookupKey(const QString& key) const
{
    bool ok = false;
    const qulonglong value = key.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFULL || key.isEmpty() || !key.front().isDigit())
        return std::nullopt;
    return QString::number(value);
}

std::pair<Task::Ptr, QByteArray*> FlamePlatform::lookupVersions(const Net::Context& net, const QStringList& keys) const
{
    QList<uint> fingerprints;
    for (const QString& key : keys) {
        bool ok = false;
        const qulonglong value = key.toULongLong(&ok);
        fingerprints.append(ok && value <= 0xFFFFFFFFULL ? uint(value) : 0U);
    }
    auto client = std::make_shared<FlameAPI>(net);
    auto request = client->matchFingerprints(fingerprints);
    if (request.first)
        ResourceAPI::keepAlive(request.first, client);
    return request;
}

QMap<QString, IndexedVersion> FlamePlatform::readLookupVersions(const QJsonDocument& document,
                                                                const QStringList& keys,
                                                                QStringList*) const
{
    // CurseForge says nothing of the fingerprints it has no match for; they fail with the leftovers.
    return MetadataLookupReplies::flameVersions(document, QSet<QString>(keys.cbegin(), keys.cend()));
}

QList<LookedUpProject> FlamePlatform::readLookupProjects(const QJsonDocument& document, bool single) const
{
    QList<LookedUpProject> projects;
    for (MetadataLookupReplies::FlameProject& project : MetadataLookupReplies::flameProjects(document, single))
        projects.append({std::move(project.id), std::move(project.pack)});
    return projects;
}

bool FlamePlatform::servesModsFor(ModLoaderTypes loaders) const
{
    return loaders & (NeoForge | Forge | Fabric | Quilt);
}

std::pair<Task::Ptr, QByteArray*> FlamePlatform::modCategories(const Net::Context& net) const
{
    return FlameAPI::getModCategories(net);
}

QList<Category> FlamePlatform::readModCategories(const QByteArray& reply) const
{
    return FlameAPI::loadModCategories(reply);
}

QUrl FlamePlatform::followedLink(const QUrl& link) const
{
    const QString query = link.query(QUrl::FullyDecoded);
    if (!link.scheme().isEmpty() || !query.startsWith("remoteUrl="))
        return link;
    const QByteArray target = QByteArray::fromPercentEncoding(query.mid(10).toUtf8());
    return QUrl(QString::fromUtf8(target), QUrl::TolerantMode);
}

QStringList FlamePlatform::projectLinkPatterns(const QStringList& paths) const
{
    const QString host = siteHostPattern(BuildConfig.curseForgeSiteUrl);
    // The older project host: the site under the game's own subdomain, whatever the kind.
    QStringList patterns{QRegularExpression::anchoredPattern("minecraft\\." + host + "\\/projects\\/([^\\/]+)\\/?")};
    for (const QString& path : paths)
        patterns.append(
            QRegularExpression::anchoredPattern("(?:www\\.)?" + host + "\\/minecraft\\/" + path + "\\/([^\\/]+)\\/?"));
    return patterns;
}
}  // namespace ModPlatform
