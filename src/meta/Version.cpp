#include "Version.h"

#include "filesystem/ConfinedPath.h"
#include "meta/JsonFormat.h"
#include "util/Version.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace Meta {
namespace {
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

void Version::parse(const QJsonObject& json)
{
    parseVersion(json, this);
}

QDateTime Version::time() const
{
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

void Version::mergeFromList(const Ptr& other)
{
    if (other->m_providesRecommendations)
        m_recommended = other->m_recommended;
    if (m_type != other->m_type)
        setType(other->m_type);
    if (m_time != other->m_time)
        setTime(other->m_time);
    // A changed version under the same uid counts too, or a refreshed list could never correct one.
    bool requiresDiffer = false;
    if (!deepEquals(m_requires, other->m_requires)) {
        m_requires = other->m_requires;
        requiresDiffer = true;
    }
    if (!deepEquals(m_conflicts, other->m_conflicts)) {
        m_conflicts = other->m_conflicts;
        requiresDiffer = true;
    }
    if (requiresDiffer)
        emit requiresChanged();
    m_volatile = other->m_volatile;
    if (!other->expectedSha256().isEmpty())
        setSha256(other->expectedSha256());
}

void Version::merge(const Ptr& other)
{
    mergeFromList(other);
    if (other->m_data)
        m_data = other->m_data;
}
}  // namespace Meta
