/*
 * Finds the mods that the chosen versions require, and what those require in turn, down to a fixed
 * depth. The constructor takes a snapshot of the instance and queues the first lookups; each
 * version that comes back passes through onDependencyVersion, which settles its entry and queues
 * the next level in the same running sequence. The shared state is m_found: an entry is listed
 * there before its requests run, so later look-ups skip a project already being resolved, and it
 * is removed again when it turns out unusable or installed. getExtraInfo reads that list, so it
 * gives the full picture only after the task has ended.
 */
#include "GetModDependenciesTask.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "gamefiles/GameFilesOwner.h"
#include "instances/BaseInstance.h"
#include "modplatform/OverrideDeps.h"
#include "modplatform/ResourceAPI.h"
#include "resources/ModFolderModel.h"
#include "util/Json.h"
#include "versionmodel/Component.h"
#include "versionmodel/PackProfile.h"

namespace {
// Project ids of either platform, text or number, by their text.
bool sameDependencyProject(const QVariant& a, const QVariant& b)
{
    // Going by text makes the number 12345 equal to the string "12345". An empty id matches
    // nothing, not even another empty one, so two unknown projects are never taken for the same.
    const QString text = a.toString();
    return !text.isEmpty() && text == b.toString();
}

// Tells whether a version requires a given project. Where the platform lets a dependency name only
// a version, one without a project id is compared by its version id with the file id instead.
bool requiresDependencyProject(const ModPlatform::IndexedVersion& version,
                               bool dependsOnVersions,
                               const QVariant& projectId,
                               const QVariant& fileId)
{
    for (const ModPlatform::Dependency& dependency : version.dependencies) {
        if (dependency.type != ModPlatform::DependencyType::REQUIRED)
            continue;
        if (dependsOnVersions && dependency.projectId.toString().isEmpty()) {
            if (!dependency.versionId.isEmpty() && dependency.versionId == fileId.toString())
                return true;
        } else if (sameDependencyProject(dependency.projectId, projectId)) {
            return true;
        }
    }
    return false;
}
}  // namespace

GetModDependenciesTask::GetModDependenciesTask(BaseInstance* instance,
                                               ModFolderModel* folder,
                                               QList<std::shared_ptr<PackDependency>> chosen,
                                               ModPlatform::PlatformRegistry platforms)
    : SequentialTask(tr("Get dependencies")), m_chosen(std::move(chosen)), m_platforms(std::move(platforms))
{
    // A null instance or one of another kind gives null here, and with it no profile and no
    // component, so all these cases end in the same refusal.
    const auto* game = dynamic_cast<const GameFilesOwner*>(instance);
    const PackProfile* profile = game ? game->getPackProfile() : nullptr;
    const auto minecraft = profile ? profile->getComponent(QStringLiteral("net.minecraft")) : nullptr;
    if (!minecraft) {
        m_refusal = tr("The instance has no Minecraft version to resolve dependencies for.");
        return;
    }
    m_gameVersion = Version(minecraft->getVersion());
    m_loaders = profile->getSupportedModLoaders().value_or(ModPlatform::ModLoaderTypes());
    // `game` cannot be null at this point, because a Minecraft component was found through it.
    for (const auto& platform : m_platforms.all())
        m_clients.insert(platform->provider(), platform->createClient(game->gameFilesNetwork()));

    if (folder) {
        // File names and metadata are copied, so replies that arrive later are compared with the
        // folder as it was when the task was made.
        const QList<Mod*> mods = folder->allMods();
        for (const Mod* mod : mods) {
            m_installedFileNames.append(mod->fileinfo().fileName());
            if (const auto metadata = mod->metadata())
                m_installedMetadata.append(std::make_shared<Packwiz::V1::Mod>(*metadata));
        }
    }
    // Has to come last: it reads the game version, loaders, clients and installed mods set above,
    // and already builds requests from them.
    prepare();
}

GetModDependenciesTask::~GetModDependenciesTask() = default;

void GetModDependenciesTask::executeTask()
{
    // The refusal found in the constructor is reported only now, when callers have had the chance
    // to connect to the task's signals.
    if (!m_refusal.isEmpty()) {
        emitFailed(m_refusal);
        return;
    }
    SequentialTask::executeTask();
}

const ResourceAPI* GetModDependenciesTask::client(ModPlatform::ResourceProvider provider) const
{
    // Null for a platform that is not registered. The pointer is borrowed from m_clients, so it
    // must not be kept longer than this task.
    return m_clients.value(provider).get();
}

QString GetModDependenciesTask::nameOf(ModPlatform::ResourceProvider provider) const
{
    const auto platform = m_platforms.find(provider);
    return platform ? platform->readableName() : QString::number(int(provider));
}

bool GetModDependenciesTask::dependsOnVersions(ModPlatform::ResourceProvider provider) const
{
    const auto platform = m_platforms.find(provider);
    return platform && platform->dependsOnVersions();
}

void GetModDependenciesTask::prepare()
{
    const QString gameVersion = m_gameVersion.toString();
    for (const auto& entry : std::as_const(m_chosen)) {
        if (!entry || !entry->pack)
            continue;
        const ModPlatform::IndexedVersion& version = entry->version;
        // The game version is checked only when the pack has its version list loaded; otherwise
        // the chosen version is taken as it is.
        if (!entry->pack->versions.isEmpty() && !version.gameVersions.contains(gameVersion))
            continue;
        // Loaders can rule a version out only when both sides name some. With Fabric and Quilt set
        // here, a version for Fabric shares a bit and passes, while one for Forge alone is
        // skipped.
        if (m_loaders && version.loaders && !(version.loaders & m_loaders))
            continue;
        // Asked anew for each chosen mod, after the previous one's dependencies were listed in
        // m_found. If two chosen mods require the same library, the second pass finds it there and
        // no second lookup is queued.
        const QList<ModPlatform::Dependency> dependencies = getDependenciesForVersion(version, entry->pack->provider);
        for (const ModPlatform::Dependency& dependency : dependencies)
            prepareDependencyTask(dependency, entry->pack->provider, maxDepth);
    }
}

// Filters a version's dependencies down to the required ones that are not yet listed, chosen,
// installed or being resolved. Only entries of the same platform are compared, since ids of
// different platforms have nothing to do with each other.
QList<ModPlatform::Dependency> GetModDependenciesTask::getDependenciesForVersion(
    const ModPlatform::IndexedVersion& version,
    ModPlatform::ResourceProvider provider) const
{
    QList<ModPlatform::Dependency> result;
    for (const ModPlatform::Dependency& original : version.dependencies) {
        if (original.type != ModPlatform::DependencyType::REQUIRED)
            continue;
        // Replaced before the comparisons, so that they look for the project that will really be
        // fetched, not the one the version names.
        const ModPlatform::Dependency dependency = getOverride(original, provider);
        const bool versionOnly = dependsOnVersions(provider) && dependency.projectId.toString().isEmpty();
        // A version-only dependency is that very version: its id is the file id of a version on the platform.
        const auto matches = [&](const ModPlatform::Dependency& otherDependency, const QVariant& otherProject,
                                 const QVariant& otherFile) {
            if (versionOnly)
                return !dependency.versionId.isEmpty() && (otherFile.toString() == dependency.versionId ||
                                                           otherDependency.versionId == dependency.versionId);
            return sameDependencyProject(otherProject, dependency.projectId);
        };

        bool skip = false;
        // Dependencies listed in this call have no file id yet, so two version-only ones can match
        // here only by their version ids.
        for (const ModPlatform::Dependency& listed : std::as_const(result))
            skip = skip || matches(listed, listed.projectId, QVariant());
        for (const auto& chosen : m_chosen) {
            if (skip)
                break;
            if (chosen && chosen->pack && chosen->pack->provider == provider)
                skip = matches({}, chosen->pack->projectId, chosen->version.fileId);
        }
        for (const auto& metadata : m_installedMetadata) {
            if (skip)
                break;
            if (metadata->provider == provider)
                skip = matches({}, metadata->projectId, metadata->fileId);
        }
        for (const auto& found : m_found) {
            if (skip)
                break;
            // An entry that is still waiting for its version has no file id, which is why its
            // original dependency is passed too: its version id already tells a version-only twin.
            if (found->pack && found->pack->provider == provider)
                skip = matches(found->dependency, found->pack->projectId, found->version.fileId);
        }
        if (!skip)
            result.append(dependency);
    }
    return result;
}

QList<ModPlatform::OverrideDep> GetModDependenciesTask::overrideDeps(ModPlatform::ResourceProvider provider) const
{
    const ModPlatform::PlatformRegistry::Entry platform = m_platforms.find(provider);
    return platform ? platform->overrideDeps() : QList<ModPlatform::OverrideDep>();
}

// Swaps a library for its counterpart on the instance's loader. On Quilt a row's Fabric project
// becomes its Quilt project, on Fabric the other way round, and Quilt decides when both bits are
// set. The version id is dropped, as it belongs to the project that was replaced.
ModPlatform::Dependency GetModDependenciesTask::getOverride(const ModPlatform::Dependency& dependency,
                                                            ModPlatform::ResourceProvider provider) const
{
    if (!(m_loaders & (ModPlatform::Fabric | ModPlatform::Quilt)))
        return dependency;
    const bool quilt = m_loaders & ModPlatform::Quilt;
    for (const ModPlatform::OverrideDep& row : overrideDeps(provider)) {
        if (sameDependencyProject(QVariant(quilt ? row.fabricProjectId : row.quiltProjectId), dependency.projectId))
            return {QVariant(quilt ? row.quiltProjectId : row.fabricProjectId), dependency.type, QString()};
    }
    return dependency;
}

// Queues the requests for one dependency: its project, if the id is known, then its version.
// `level` is the number of further steps that may follow from it.
void GetModDependenciesTask::prepareDependencyTask(const ModPlatform::Dependency& dependency,
                                                   ModPlatform::ResourceProvider provider,
                                                   int level)
{
    auto entry = std::make_shared<PackDependency>();
    entry->dependency = dependency;
    entry->pack = std::make_shared<ModPlatform::IndexedPack>();
    entry->pack->projectId = dependency.projectId;
    entry->pack->provider = provider;
    // Listed at once, so look-ups made before it resolves see it.
    m_found.append(entry);

    const QString projectText = dependency.projectId.toString();
    auto lookup = makeShared<SequentialTask>(
        QString("DependencyInfo: %1").arg(projectText.isEmpty() ? dependency.versionId : projectText));

    Task::Ptr info;
    // A version-only dependency has no project to ask about yet. onDependencyVersion requests the
    // project once the version has named it.
    if (!projectText.isEmpty()) {
        info = getProjectInfoTask(entry);
        if (!info) {
            qWarning() << "Dropping the dependency" << projectText << "that" << nameOf(provider)
                       << "cannot be asked about";
            // The entry is already in m_found, so it has to be taken out before giving up;
            // otherwise it would block later look-ups of the project and show up as a result.
            // Nothing was queued, as `lookup` joins the sequence only at the end.
            removeEntry(entry);
            return;
        }
    }

    ResourceAPI::Callback<ModPlatform::IndexedVersion> callbacks;
    // The entry is captured as a shared pointer, so it stays valid for the reply even if it has
    // been removed from m_found meanwhile.
    callbacks.onSucceed = [this, dependency, entry, provider, level](ModPlatform::IndexedVersion& version) {
        onDependencyVersion(dependency, entry, provider, level, version);
    };
    callbacks.onFail = [](const QString& reason, int) {
        qCritical().noquote() << tr("A network error occurred. Could not load project dependencies:%1").arg(reason);
    };
    const ResourceAPI* api = client(provider);
    Task::Ptr versionQuery =
        api ? api->getDependencyVersion({dependency, m_gameVersion, m_loaders}, std::move(callbacks)) : nullptr;
    if (!versionQuery) {
        qWarning() << "Dropping the dependency" << (projectText.isEmpty() ? dependency.versionId : projectText)
                   << "that" << nameOf(provider) << "cannot be asked about";
        removeEntry(entry);
        return;
    }
    if (info)
        lookup->addTask(info);
    lookup->addTask(versionQuery);
    // Also reached while the sequence is running, from onDependencyVersion; that is how deeper
    // levels get their turn.
    addTask(lookup);
}

void GetModDependenciesTask::onDependencyVersion(const ModPlatform::Dependency& dependency,
                                                 const std::shared_ptr<PackDependency>& entry,
                                                 ModPlatform::ResourceProvider provider,
                                                 int level,
                                                 ModPlatform::IndexedVersion& version)
{
    entry->version = version;
    // A version without a project id means that no usable version came back. On Quilt the row's
    // Fabric project is then tried, directly and not through getOverride, which would swap it back
    // to the Quilt one. The level stays the same, as a replacement is not a deeper dependency.
    if (version.projectId.toString().isEmpty()) {
        if (m_loaders & ModPlatform::Quilt) {
            for (const ModPlatform::OverrideDep& row : overrideDeps(provider)) {
                if (sameDependencyProject(QVariant(row.quiltProjectId), dependency.projectId)) {
                    removeEntry(entry);
                    // The Fabric library runs on Quilt too.
                    prepareDependencyTask({QVariant(row.fabricProjectId), dependency.type, QString()}, provider, level);
                    return;
                }
            }
        }
        removeEntry(entry);
        return;
    }

    entry->version.selected = true;
    entry->pack->versions = {entry->version};
    entry->pack->versionsLoaded = true;

    // Ends chains that go too deep, circular ones included. A dependency prepared at level 2 has
    // its own prepared at 1 and theirs at 0, and the last are dropped here without following them
    // further.
    if (level == 0) {
        removeEntry(entry);
        qWarning() << "Dependency cycle exceeded";
        return;
    }

    // The version has now named the project of a version-only dependency. The id is stored first,
    // because both the project request and the removal go by it.
    if (dependency.projectId.toString().isEmpty() && !version.projectId.toString().isEmpty()) {
        entry->pack->projectId = version.projectId;
        // The override could not be applied earlier, since it needs a project id. If it names
        // another project, this entry gives way to a fresh lookup of that one at the same level.
        const ModPlatform::Dependency swapped =
            getOverride({version.projectId, entry->dependency.type, QString()}, provider);
        if (!sameDependencyProject(swapped.projectId, version.projectId)) {
            removeEntry(entry);
            prepareDependencyTask(swapped, provider, level);
            return;
        }
        if (Task::Ptr info = getProjectInfoTask(entry)) {
            addTask(info);
        } else {
            qWarning() << "Dropping the dependency" << version.projectId.toString() << "that" << nameOf(provider)
                       << "cannot be asked about";
            removeEntry(entry);
            return;
        }
    }

    // Dropping an installed mod also ends its branch: its own dependencies are not looked up.
    if (isLocalyInstalled(entry)) {
        removeEntry(entry);
        return;
    }
    const QList<ModPlatform::Dependency> next = getDependenciesForVersion(entry->version, provider);
    for (const ModPlatform::Dependency& dependencyOfVersion : next)
        prepareDependencyTask(dependencyOfVersion, provider, level - 1);
}

// Builds the request that fills in the entry's project, or returns null when the platform has no
// client or offers no request. The caller has to queue the job and drop the entry on null.
Task::Ptr GetModDependenciesTask::getProjectInfoTask(const std::shared_ptr<PackDependency>& entry)
{
    const ResourceAPI* api = client(entry->pack->provider);
    if (!api)
        return nullptr;
    auto [job, response] = api->getProject(entry->pack->projectId.toString(), true);
    if (!job)
        return nullptr;
    QByteArray* const buffer = response;
    const auto platform = m_platforms.find(entry->pack->provider);
    // Some platforms put the project inside a "data" object, so the reply is unwrapped before it
    // is read.
    const bool wrapped = platform && platform->wrapsRepliesInData();
    // The buffer is filled by the request, so it is read only once that has succeeded. With `this`
    // as context the handler is disconnected when the task is destroyed, so neither the task nor
    // the client it owns is used after that.
    connect(job.get(), &Task::succeeded, this, [this, api, buffer, entry, wrapped] {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*buffer, &error);
        if (error.error != QJsonParseError::NoError) {
            removeEntry(entry);
            qWarning() << "Error while parsing JSON response for mod info at" << error.offset
                       << "reason:" << error.errorString();
            qDebug() << *buffer;
            return;
        }
        try {
            QJsonObject object =
                wrapped ? Json::requireIsType<QJsonObject>(Json::requireObject(document, "Document"), "data")
                        : Json::requireObject(document, "Document");
            api->loadIndexedPack(*entry->pack, object);
        } catch (const Json::JsonException& e) {
            removeEntry(entry);
            qDebug() << document;
            qWarning() << "Error while reading mod info:" << e.cause();
        }
    });
    return job;
}

void GetModDependenciesTask::removePack(const QVariant& projectId)
{
    // Goes by project alone, so every entry with that id is removed, not just one. `pack` is never
    // null here, because prepareDependencyTask creates it before listing an entry.
    m_found.removeIf([&projectId](const std::shared_ptr<PackDependency>& found) {
        return sameDependencyProject(found->pack->projectId, projectId);
    });
}

void GetModDependenciesTask::removeEntry(const std::shared_ptr<PackDependency>& entry)
{
    // A version-only entry has no project id to go by until its version is known.
    if (entry->pack->projectId.toString().isEmpty())
        m_found.removeAll(entry);
    else
        removePack(entry->pack->projectId);
}

bool GetModDependenciesTask::isLocalyInstalled(const std::shared_ptr<PackDependency>& entry) const
{
    // A version without a file name offers nothing to add, so it is treated as installed and the
    // caller drops it.
    const QString fileName = entry->version.fileName;
    if (fileName.isEmpty())
        return true;
    for (const auto& chosen : m_chosen) {
        if (chosen && !chosen->version.fileName.isEmpty() && fileNamesMatch(chosen->version.fileName, fileName, false))
            return true;
    }
    for (const QString& installed : m_installedFileNames) {
        if (!installed.isEmpty() && fileNamesMatch(installed, fileName, false))
            return true;
    }
    for (const auto& found : m_found) {
        // The entry itself is in m_found, and without this test it would match its own file name.
        // Others of the same project are left out for the same reason.
        if (found == entry || sameDependencyProject(found->pack->projectId, entry->pack->projectId))
            continue;
        if (!found->version.fileName.isEmpty() && fileNamesMatch(fileName, found->version.fileName, false))
            return true;
    }
    return false;
}

// A weaker test than isLocalyInstalled, used only as a hint: digits are ignored, so another
// version of the same file matches too.
bool GetModDependenciesTask::maybeInstalled(const std::shared_ptr<PackDependency>& entry) const
{
    for (const QString& installed : m_installedFileNames) {
        if (!installed.isEmpty() && fileNamesMatch(installed, entry->version.fileName, true))
            return true;
    }
    return false;
}

bool GetModDependenciesTask::fileNamesMatch(const QString& a, const QString& b, bool ignoreDigits)
{
    const auto normalized = [ignoreDigits](const QString& name) {
        // Separators become spaces and runs of spaces collapse, so "Foo-1.2.jar" and "foo_1.2.jar"
        // both give "foo 1 2 jar". With digits ignored, "foo-1.10.jar" and "foo-2.jar" both give
        // "foo jar", however many digits each had.
        QString text = name.toLower();
        for (QChar& c : text) {
            if (c == '-' || c == '+' || c == '.' || c == '_' || (ignoreDigits && c >= '0' && c <= '9'))
                c = ' ';
        }
        return text.simplified();
    };
    return normalized(a) == normalized(b);
}

QHash<QString, GetModDependenciesTask::PackDependencyExtraInfo> GetModDependenciesTask::getExtraInfo() const
{
    QList<std::shared_ptr<PackDependency>> all;
    // Chosen entries without a pack are left out, since the loops below use the pack unchecked.
    // Found ones always have it.
    for (const auto& entry : m_chosen) {
        if (entry && entry->pack)
            all.append(entry);
    }
    all.append(m_found);

    QHash<QString, PackDependencyExtraInfo> result;
    for (const auto& entry : std::as_const(all)) {
        const ModPlatform::ResourceProvider provider = entry->pack->provider;
        PackDependencyExtraInfo info;
        info.maybeInstalled = maybeInstalled(entry);
        // Each entry is checked against the dependencies of all the others on its platform, so a
        // mod required by two of them lists both names. The cost grows with the square of the
        // list.
        for (const auto& other : std::as_const(all)) {
            if (other->pack->provider == provider &&
                requiresDependencyProject(other->version, dependsOnVersions(provider), entry->pack->projectId,
                                          entry->version.fileId))
                info.requiredBy.append(other->pack->name);
        }
        // Keyed by the text of the project id, so callers have to look it up by text even where
        // the platform uses numbers.
        result.insert(entry->pack->projectId.toString(), info);
    }
    return result;
}
