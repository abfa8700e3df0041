/*
 * Binds one list entry to a metadata version or a local file and answers questions about it from
 * that binding. getVersionFile picks the source, and updateCachedData copies name, version,
 * requirements and conflicts from it into the cached fields. Changing the binding therefore comes
 * before refreshing the cache. When no loaded index entry is found for a new version, the
 * component becomes unbound and has to be loaded again.
 */
#include "Component.h"

#include "meta/Index.h"
#include "meta/Version.h"
#include "meta/VersionList.h"
#include "util/Exception.h"
#include "versionmodel/LaunchProfile.h"
#include "versionmodel/PackProfile.h"

bool isLoadedVersion(const std::shared_ptr<Meta::Version>& version)
{
    // The null test comes first, so an unbound m_metaVersion may be passed.
    return version && version->data() && version->isLoaded();
}

// The conflicts are written out on both sides of each pair, so the check finds them from either
// component. LiteLoader counts as a known loader but has no listed conflicts.
const QMap<QString, Component::ModloaderMapEntry> Component::KNOWN_MODLOADERS = {
    {"net.neoforged",
     {ModPlatform::NeoForge, {"net.minecraftforge", "net.fabricmc.fabric-loader", "org.quiltmc.quilt-loader"}}},
    {"net.minecraftforge",
     {ModPlatform::Forge, {"net.neoforged", "net.fabricmc.fabric-loader", "org.quiltmc.quilt-loader"}}},
    {"net.fabricmc.fabric-loader",
     {ModPlatform::Fabric, {"net.minecraftforge", "net.neoforged", "org.quiltmc.quilt-loader"}}},
    {"org.quiltmc.quilt-loader",
     {ModPlatform::Quilt, {"net.minecraftforge", "net.neoforged", "net.fabricmc.fabric-loader"}}},
    {"com.mumfrey.liteloader", {ModPlatform::LiteLoader, {}}},
};

Component::Component(PackProfile* parent, const QString& uid) : m_parent(parent), m_uid(uid) {}

Component::Component(PackProfile* parent, const QString& uid, VersionFile::Ptr file)
    : m_parent(parent), m_uid(uid), m_file(std::move(file)), m_loaded(true)
{
    // Read through m_file, since the parameter has been moved from. The file must not be null, and
    // m_loaded is set from the start, so bindMeta leaves the component alone.
    m_cachedVersion = m_file->version;
    m_cachedName = m_file->name;
}

QString Component::getFilename() const
{
    return m_parent->patchFilePathForUid(m_uid);
}

QDateTime Component::getReleaseDateTime() const
{
    if (m_metaVersion)
        return m_metaVersion->time();
    if (m_file)
        return m_file->releaseTime;
    // An unbound component has no date, so the answer moves with the clock.
    return QDateTime::currentDateTime();
}

VersionFile::Ptr Component::getVersionFile() const
{
    // The metadata version wins even when it holds no data, so m_file is reached only once
    // m_metaVersion is reset.
    if (m_metaVersion)
        return m_metaVersion->data();
    return m_file;
}

std::shared_ptr<Meta::VersionList> Component::getVersionList() const
{
    Meta::Index* index = m_parent->metadataIndex();
    return index->hasUid(m_uid) ? index->get(m_uid) : nullptr;
}

int Component::getOrder() const
{
    // A separate flag marks the override, because 0 and negative numbers are valid orders too.
    if (m_orderOverride)
        return m_order;
    if (const VersionFile::Ptr file = getVersionFile())
        return file->order;
    return 0;
}

bool Component::isCustomizable() const
{
    // A component bound only to a local file has no metadata version and is refused here.
    return m_metaVersion && m_metaVersion->data();
}

bool Component::isRevertible() const
{
    return isCustom() && m_parent->metadataIndex()->hasUid(m_uid);
}

bool Component::isVersionChangeable() const
{
    const auto list = getVersionList();
    return list && list->count() != 0;
}

QStringList Component::knownConflictingComponents() const
{
    const auto entry = KNOWN_MODLOADERS.constFind(m_uid);
    return entry == KNOWN_MODLOADERS.constEnd() ? QStringList() : entry->knownConflictingComponents;
}

QList<PatchProblem> Component::getProblems() const
{
    const VersionFile::Ptr file = getVersionFile();
    // Without a version file the component's own problems are left out; the one error stands for
    // the whole state.
    if (!file)
        return {{ProblemSeverity::Error, tr("Patch is not loaded yet.")}};
    return file->getProblems() + m_componentProblems;
}

ProblemSeverity Component::getProblemSeverity() const
{
    const VersionFile::Ptr file = getVersionFile();
    if (!file)
        return ProblemSeverity::Error;
    return std::max(file->getProblemSeverity(), m_componentProblemSeverity);
}

void Component::setOrder(int order)
{
    m_orderOverride = true;
    m_order = order;
}

bool Component::setEnabled(bool state)
{
    // A request to disable a component that cannot be disabled counts as enabled. It even clears a
    // disabled flag left from before, and then true is answered because the flag changed.
    const bool disabled = !state && canBeDisabled();
    if (disabled == m_disabled)
        return false;
    m_disabled = disabled;
    emit dataChanged();
    return true;
}

void Component::setImportant(bool state)
{
    if (m_important == state)
        return;
    m_important = state;
    emit dataChanged();
}

void Component::bindIndexEntry(const QString& version)
{
    const auto entry = m_parent->metadataIndex()->get(m_uid, version);
    if (isLoadedVersion(entry)) {
        m_metaVersion = entry;
    } else {
        // The old version must not stay bound under the new version number. With m_loaded cleared,
        // the next update run loads the entry; in the other branch m_loaded keeps its value.
        m_metaVersion.reset();
        m_loaded = false;
    }
}

void Component::setVersion(const QString& version)
{
    if (version == m_version)
        return;
    // The request is recorded in every case. An unbound or custom component keeps its cached data,
    // as its version file has not changed.
    m_version = version;
    if (m_loaded && !isCustom()) {
        // Set before binding, so the list shows the new version even when its entry is not loaded
        // and no file supplies one.
        m_cachedVersion = version;
        bindIndexEntry(version);
        updateCachedData();
    }
    emit dataChanged();
}

void Component::updateCachedData()
{
    const VersionFile::Ptr file = getVersionFile();
    if (!file) {
        // Requirements of a former version must not take part in a resolution. Name and version
        // stay, so the list still has something to show.
        m_cachedRequires.clear();
        m_cachedConflicts.clear();
        emit dataChanged();
        return;
    }
    bool changed = false;
    // Collects the changes in one flag, so several changed fields cause a single dataChanged.
    auto update = [&changed](auto& cached, const auto& current) {
        if (cached != current) {
            cached = current;
            changed = true;
        }
    };
    update(m_cachedName, file->name);
    update(m_cachedVersion, file->version);
    update(m_cachedVolatile, file->isVolatile);
    if (!Meta::deepEquals(m_cachedRequires, file->requirements)) {
        m_cachedRequires = file->requirements;
        changed = true;
    }
    if (!Meta::deepEquals(m_cachedConflicts, file->conflicts)) {
        m_cachedConflicts = file->conflicts;
        changed = true;
    }
    if (changed)
        emit dataChanged();
}

void Component::bindMeta(const QString& version)
{
    if (m_loaded)
        return;
    if (!isLoadedVersion(m_metaVersion))
        m_metaVersion = m_parent->metadataIndex()->get(m_uid, version);
    // Set even when the entry holds no data: the load has ended, and getProblems then reports the
    // missing file.
    m_loaded = true;
    updateCachedData();
}

VersionFile::Ptr Component::customize()
{
    if (isCustom() || getFilename().isEmpty())
        return nullptr;
    try {
        const VersionFile::Ptr file = getVersionFile();
        if (!file)
            return nullptr;
        m_file = file;
        // Needed because getVersionFile prefers the metadata version; isCustom is already true
        // through m_file.
        m_metaVersion.reset();
        emit dataChanged();
        return file;
    } catch (const Exception& error) {
        qWarning() << "Version could not be loaded:" << error.cause();
        return nullptr;
    }
}

bool Component::revert()
{
    if (!isCustom())
        return true;
    m_file.reset();
    // Goes back to the requested version, not the cached one, which may come from the patch.
    bindIndexEntry(m_version);
    emit dataChanged();
    return true;
}

void Component::applyTo(LaunchProfile* profile) const
{
    // A disabled component adds neither its content nor its problems to the profile.
    if (!isEnabled())
        return;
    if (const VersionFile::Ptr file = getVersionFile())
        profile->applyVersionFile(*file, m_parent->runtimeContext());
    else
        profile->applyProblemSeverity(getProblemSeverity());
}

void Component::addComponentProblem(ProblemSeverity severity, const QString& description)
{
    // The severity only rises here; resetComponentProblems brings it back to None.
    m_componentProblemSeverity = std::max(m_componentProblemSeverity, severity);
    m_componentProblems.append({severity, description});
    emit problemsChanged();
}

void Component::resetComponentProblems()
{
    // Every resolution starts here: with no problems to clear nothing changes.
    if (m_componentProblems.isEmpty() && m_componentProblemSeverity == ProblemSeverity::None)
        return;
    m_componentProblems.clear();
    m_componentProblemSeverity = ProblemSeverity::None;
    emit problemsChanged();
}

QDebug operator<<(QDebug debug, const Component& component)
{
    // Restores the stream's spacing for whatever the caller prints next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "Component(" << component.getID() << " : " << component.getVersion() << ")";
    return debug;
}
