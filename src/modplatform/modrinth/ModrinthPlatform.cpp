#include "ModrinthPlatform.h"

#include <QRegularExpression>
#include <QUrl>

#include "base/BuildConfig.h"
#include "modplatform/MetadataLookupReplies.h"
#include "modplatform/ProjectLinks.h"
#include "modplatform/modrinth/ModrinthAPI.h"
#include "modplatform/modrinth/ModrinthHostRules.h"

namespace ModPlatform {
QString ModrinthPlatform::projectUrl(const QVariant& projectId) const
{
    // One path segment, whatever the id holds.
    return BuildConfig.modrinthSiteUrl + "/mod/" + QString::fromLatin1(QUrl::toPercentEncoding(projectId.toString()));
}

QStringList ModrinthPlatform::projectLinkPatterns(const QStringList& paths) const
{
    const QString host = siteHostPattern(BuildConfig.modrinthSiteUrl);
    QStringList patterns;
    for (const QString& path : paths)
        patterns.append(QRegularExpression::anchoredPattern("(?:www\\.)?" + host + "\\/" + path + "\\/([^\\/]+)\\/?"));
    return patterns;
}

void ModrinthPlatform::registerHosts(Net::Context& context, const SettingsObject* settings) const
{
    Modrinth::registerHosts(context, settings, Modrinth::Hosts::fromSettings(settings));
}

std::shared_ptr<ResourceAPI> ModrinthPlatform::createClient(const Net::Context& net) const
{
    return std::make_shared<ModrinthAPI>(net);
}

std::optional<QString> ModrinthPlatform::lookupKey(const QString& key) const
{
    if (key.size() != 128 || !ModrinthAPI::isHexDigest(key))
        return std::nullopt;
    return key.toLower();
}

std::pair<Task::Ptr, QByteArray*> ModrinthPlatform::lookupVersions(const Net::Context& net,
                                                                   const QStringList& keys) const
{
    auto client = std::make_shared<ModrinthAPI>(net);
    auto request = client->currentVersions(keys, lookupHashType());
    if (request.first)
        ResourceAPI::keepAlive(request.first, client);
    return request;
}

QMap<QString, IndexedVersion> ModrinthPlatform::readLookupVersions(const QJsonDocument& document,
                                                                   const QStringList& keys,
                                                                   QStringList* unknown) const
{
    return MetadataLookupReplies::modrinthVersions(document, keys, unknown);
}

QList<LookedUpProject> ModrinthPlatform::readLookupProjects(const QJsonDocument& document, bool single) const
{
    QList<LookedUpProject> projects;
    // A project that does not read is left out: its files fail with the ones nobody knows.
    for (IndexedPack& pack : MetadataLookupReplies::modrinthProjects(document, single))
        projects.append({pack.projectId.toString(), std::move(pack)});
    return projects;
}

bool ModrinthPlatform::servesModsFor(ModLoaderTypes loaders) const
{
    return ModrinthAPI::validateModLoaders(loaders);
}

std::pair<Task::Ptr, QByteArray*> ModrinthPlatform::modCategories(const Net::Context& net) const
{
    return ModrinthAPI::getModCategories(net);
}

QList<Category> ModrinthPlatform::readModCategories(const QByteArray& reply) const
{
    return ModrinthAPI::loadModCategories(reply);
}
}  // namespace ModPlatform
