/*
 * Keeps one version's fields and merges fresh records into them, so holders of the object see
 * updates through its signals. Both merges go through mergeFromList(); merge() adds the version
 * file on top. Each signal of a merge is sent only when its value changed, whereas the setters
 * always send theirs.
 */
#include "Version.h"

#include "filesystem/ConfinedPath.h"
#include "meta/JsonFormat.h"
#include "util/Version.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace Meta {
namespace {
// The initializer runs at program start and registers the types by name, which queued connections
// and lookups by type name need.
const bool g_metaVersionTypesRegistered = [] {
    qRegisterMetaType<Meta::Version::Ptr>("Meta::Version::Ptr");
    qRegisterMetaType<Meta::RequireSet>("Meta::RequireSet");
    return true;
}();
}  // namespace

Version::Version(const QString& uid, const QString& version, Context& context)
    : BaseEntity(context), m_uid(uid), m_version(version)
{}

Version::~Version() = default;

QString Version::name() const
{
    return m_data ? m_data->name : m_uid;
}

QString Version::localFilename() const
{
    return m_uid + '/' + m_version + ".json";
}

bool Version::hasSafeName() const
{
    return OneSixVersionFormat::isValidUid(m_uid) && FS::ConfinedPath::isOneName(m_version);
}

BaseEntity::Reader Version::reader() const
{
    return [](const QJsonObject& json) -> Applier {
        // The cast relies on the applier being given the kind of entity whose reader() made it.
        return [version = readVersion(json)](BaseEntity& entity) { static_cast<Version&>(entity).merge(version); };
    };
}

QDateTime Version::time() const
{
    // Qt counts in milliseconds: a stored 60 becomes 60000 and reads as 00:01:00 UTC on the first
    // day of 1970.
    return QDateTime::fromMSecsSinceEpoch(m_time * 1000, Qt::UTC);
}

::Version Version::toComparableVersion() const
{
    return ::Version(descriptor());
}

void Version::setType(const QString& type)
{
    m_type = type;
    emit typeChanged();
}

void Version::setTime(qint64 seconds)
{
    m_time = seconds;
    emit timeChanged();
}

void Version::setRequires(const RequireSet& requirements, const RequireSet& conflicts)
{
    m_requires = requirements;
    m_conflicts = conflicts;
    emit requiresChanged();
}

void Version::mergeFromList(const VersionRecord& other)
{
    // A version's own file does not set this flag in its record, so loading that file leaves the
    // list's recommendation alone.
    if (other.providesRecommendations)
        m_recommended = other.recommended;
    if (m_type != other.type)
        setType(other.type);
    if (m_time != other.time)
        setTime(other.time);
    // A changed version under the same uid counts too, or a refreshed list could never correct one.
    bool requiresDiffer = false;
    if (!deepEquals(m_requires, other.requirements)) {
        m_requires = other.requirements;
        requiresDiffer = true;
    }
    if (!deepEquals(m_conflicts, other.conflicts)) {
        m_conflicts = other.conflicts;
        requiresDiffer = true;
    }
    // One signal covers both sets, sent after both are updated, so a slot never sees new
    // requirements beside old conflicts.
    if (requiresDiffer)
        emit requiresChanged();
    m_volatile = other.isVolatile;
    // A record without a sha256 does not erase the one already known.
    if (!other.sha256.isEmpty())
        setSha256(other.sha256);
}

void Version::merge(const VersionRecord& other)
{
    mergeFromList(other);
    // A record from a list has no version file; keeping the old one means that a list refresh does
    // not unload the version.
    if (other.data)
        m_data = other.data;
}
}  // namespace Meta
