#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

#include "modplatform/ModIndex.h"
#include "modplatform/OverrideDeps.h"
#include "modplatform/PackExport.h"
#include "modplatform/ResourceProvider.h"
#include "modplatform/ResourceType.h"
#include "tasks/Task.h"

class CheckUpdateTask;
class Resource;
class ResourceAPI;
class ResourceFolderModel;
class SettingsObject;
struct UpdateCheckArgs;
namespace Net {
class Context;
}  // namespace Net

namespace ModPlatform {
struct ManagedPackFormat;

// The most project ids a look-up puts into one request whose ids go into the address, so it stays a few KiB.
inline constexpr int addressProjectBatch = 100;

// A project read from the answer of a metadata look-up, under the id it was asked by.
struct LookedUpProject
{
    QString id;
    // Empty when the entry's project does not read.
    std::optional<IndexedPack> pack;
};

// Everything the launcher knows of one mod platform: its names, digests, hosts and client, and how it looks local
// files up. Tasks, dialogs and lists walk the registered platforms and ask these instead of naming one.
class Platform
{
public:
    virtual ~Platform() = default;

    // The byte stored in metadata files and streams.
    virtual ResourceProvider provider() const = 0;
    // The name of the platform's update section in metadata files and of the records it writes ("modrinth").
    virtual const char* id() const = 0;
    virtual QString readableName() const = 0;
    // In order of preference: the first is the one the platform is asked about first.
    virtual QStringList hashTypes() const = 0;
    // The public page of a project, by its id (not its slug).
    virtual QString projectUrl(const QVariant& projectId) const = 0;

    // The hidden setting that points the platform's API elsewhere; empty: none.
    virtual QString apiUrlOverrideSetting() const = 0;
    // The sealed setting of the platform's key or token, then its older names; empty: none.
    virtual QStringList secretSetting() const { return {}; }
    // How the launcher settings show the key or token: untranslated texts in the "APIPage" context; a null label
    // is the platform's readable name, a null placeholder or note shows none.
    struct SecretField
    {
        const char* label = nullptr;
        const char* placeholder = nullptr;
        // Rich text; its links open outside.
        const char* note = nullptr;
    };
    virtual SecretField secretField() const { return {}; }
    // Registers the API's base address and the rules of the hosts that may see the platform's key or token.
    virtual void registerHosts(Net::Context& context, const SettingsObject* settings) const = 0;
    // The client over the network context, which must outlive it.
    virtual std::shared_ptr<ResourceAPI> createClient(const Net::Context& net) const = 0;

    // The digest local files are looked up by, as the hasher names it.
    virtual QString lookupHashType() const = 0;
    // The key in the platform's own form; nothing for one the platform cannot be asked about.
    virtual std::optional<QString> lookupKey(const QString& key) const = 0;
    // The job asking which versions the keys belong to, and its answer once it succeeded; no job when the keys
    // make no request. The job keeps what it needs alive.
    virtual std::pair<Task::Ptr, QByteArray*> lookupVersions(const Net::Context& net,
                                                             const QStringList& keys) const = 0;
    // The versions the answer gives, by key; keys the platform says it does not know go to `unknown`. Safe on
    // any thread.
    virtual QMap<QString, IndexedVersion> readLookupVersions(const QJsonDocument& document,
                                                             const QStringList& keys,
                                                             QStringList* unknown) const = 0;
    // How many project ids one projects request of a look-up may carry.
    virtual int lookupProjectBatch() const = 0;
    // The projects of a projects answer; `single` when one project was asked by the client's getProject.
    virtual QList<LookedUpProject> readLookupProjects(const QJsonDocument& document, bool single) const = 0;

    // How the platform's update section of a metadata file names the record's ids.
    struct UpdateSection
    {
        const char* projectKey;
        const char* fileKey;
        // Integers in the file and in the record; texts otherwise.
        bool numericIds;
    };
    virtual UpdateSection updateSection() const = 0;
    // How a written record is fetched again: "url" keeps the file's address, any other mode leaves it out.
    virtual QString downloadMode() const { return QStringLiteral("url"); }

    // True when the API's replies carry their value under "data".
    virtual bool wrapsRepliesInData() const { return false; }
    // True when descriptions and changelogs arrive as HTML; Markdown otherwise.
    virtual bool sendsHtml() const { return false; }
    // True when a dependency without a project id names a version of the platform by its id.
    virtual bool dependsOnVersions() const { return false; }
    // The platform's libraries that exist once for Fabric and once for Quilt.
    virtual QList<OverrideDep> overrideDeps() const { return {}; }

    // The download pages: the theme icon, the cache entry base of the project icons, the name in the log and the
    // help page of the mod page.
    virtual QString iconName() const = 0;
    virtual QString metaEntryBase() const = 0;
    virtual QString debugName() const { return readableName(); }
    virtual QString modsHelpPage() const { return QStringLiteral("Mod-platform"); }
    // The launcher capability bit the platform needs to be offered (a key); 0: none.
    virtual int requiredCapability() const { return 0; }
    // Whether the settings or the build give the platform what its capability bit stands for.
    virtual bool hasRequiredKey(const SettingsObject* settings) const
    {
        Q_UNUSED(settings)
        return true;
    }
    // True when the platform serves mods for an instance with these loaders.
    virtual bool servesModsFor(ModLoaderTypes loaders) const = 0;
    // The mod search offers several game versions, more loaders, the environment and open source.
    virtual bool extendedModFilter() const { return false; }
    // Searches take one game version: a kind kept to old game versions searches the instance's own, asks for
    // versions of any, and hides files without a download address.
    virtual bool searchesOneGameVersion() const { return false; }
    // The job fetching the mod categories, read by readModCategories once it succeeded; no job: no categories.
    virtual std::pair<Task::Ptr, QByteArray*> modCategories(const Net::Context& net) const
    {
        Q_UNUSED(net)
        return {nullptr, nullptr};
    }
    virtual QList<Category> readModCategories(const QByteArray& reply) const
    {
        Q_UNUSED(reply)
        return {};
    }
    // The anchored patterns of links to the platform's pages of projects of this type, each capturing the
    // project's slug; none: such links leave the launcher.
    virtual QStringList projectLinkPatterns(ResourceType type) const
    {
        Q_UNUSED(type)
        return {};
    }
    // A link in a project's description as it is to be followed.
    virtual QUrl followedLink(const QUrl& link) const { return link; }

    // The ids of one of the platform's files that a link handed to the launcher names.
    struct LinkedFile
    {
        QString projectId;
        QString fileId;
    };
    // The scheme of the links to the platform's files that its site hands to a launcher; empty: none. The
    // launcher's own install links name the platform by its id instead.
    virtual QString fileLinkScheme() const { return {}; }
    // The job looking up a linked file, and its answer once it succeeded; no job when the platform has no such
    // look-up or the ids make no request. The job keeps what it needs alive.
    virtual std::pair<Task::Ptr, QByteArray*> lookUpLinkedFile(const Net::Context& net, const LinkedFile& file) const
    {
        Q_UNUSED(net)
        Q_UNUSED(file)
        return {nullptr, nullptr};
    }
    // The file a look-up's answer names; nothing, with the reason for the log in `error`, for an answer that
    // does not read.
    virtual std::optional<IndexedVersion> readLinkedFile(const QByteArray& reply, QString* error) const
    {
        Q_UNUSED(reply)
        if (error)
            *error = QStringLiteral("The platform links to no files");
        return std::nullopt;
    }

    // How an instance installed from one of the platform's packs follows it; null: such an instance gets the
    // generic page.
    virtual const ManagedPackFormat* managedPack() const { return nullptr; }

    // The platform's pack format for instance exports; none: the platform offers no export.
    virtual std::optional<PackExportFormat> packExportFormat() const { return std::nullopt; }
    // The unstarted export of the chosen pack, over the network context, which must outlive it; null for a platform
    // without a pack format. The built-in platforms define theirs beside their export tasks in export/.
    virtual Task::Ptr createPackExport(const PackExportRequest& request, const Net::Context& net) const
    {
        Q_UNUSED(request)
        Q_UNUSED(net)
        return nullptr;
    }

    // The update check of resources whose metadata names the platform; unstarted. The built-in platforms define
    // theirs beside their check classes in resources/, which may use this folder while this folder may not use it.
    virtual shared_qobject_ptr<CheckUpdateTask> createUpdateCheck(const UpdateCheckArgs& args) const = 0;
};
}  // namespace ModPlatform
