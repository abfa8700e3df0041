/*
 * Keeps one package's versions as the rows of a Qt item model and merges parsed metadata into
 * them. m_versions holds the row order and m_lookup finds the same entries by id, so code that
 * adds an entry has to fill both. Parsed JSON arrives through the applier from reader(), which
 * calls mergeRecords; getVersion can add single rows in between. An entry's signals become
 * dataChanged for the row number that setupAddedVersion stored in its handlers, which is why
 * sorting connects them again. m_recommended is carried along while merging, whereas the
 * per-parent queries scan the rows at each call.
 */
#include "VersionList.h"

#include <QDebug>
#include <algorithm>

#include "filesystem/ConfinedPath.h"
#include "meta/Index.h"
#include "meta/JsonFormat.h"
#include "meta/MetaContext.h"
#include "tasks/SequentialTask.h"
#include "versionfiles/OneSixVersionFormat.h"

namespace Meta {
namespace {
// The initializer runs during static initialization and makes the pointer type known to Qt under
// this name, which queued signals that carry it need.
const bool g_versionListTypeRegistered = [] {
    qRegisterMetaType<Meta::VersionList::Ptr>("Meta::VersionList::Ptr");
    return true;
}();

// Which of two entries is the better recommendation: a release over any other type, else the newer.
Version::Ptr getBetterVersion(const Version::Ptr& a, const Version::Ptr& b)
{
    // Either side may be null, so a running best can start out empty; two nulls give null.
    if (!a)
        return b;
    if (!b)
        return a;
    // At equal times b wins, which in a running best is the entry looked at last.
    if (a->type() == b->type())
        return a->rawTime() > b->rawTime() ? a : b;
    return a->type() == "release" ? a : b;
}

bool versionRequiresParent(const Version::Ptr& version, const QString& uid, const QString& parentVersion)
{
    const RequireSet& requirements = version->requirements();
    // The match is on the exact text: an entry that requires 1.20.1 is not found for parent 1.20.
    return std::any_of(requirements.begin(), requirements.end(),
                       [&](const Require& require) { return require.uid == uid && require.equals == parentVersion; });
}
}  // namespace

VersionList::VersionList(const QString& uid, Context& context, QObject* parent)
    : BaseVersionList(parent)
    , BaseEntity(context)
    , m_uid(uid)
    , m_providedRoles({VersionPointerRole, VersionRole, VersionIdRole, ParentVersionRole, TypeRole, UidRole, TimeRole,
                       RequiresRole, SortRole, RecommendedRole, LatestRole, VersionPtrRole})
{
    setObjectName("Version list: " + uid);
}

VersionList::~VersionList() = default;

Task::Ptr VersionList::getLoadTask(bool forceReload)
{
    auto task = makeShared<SequentialTask>(
        tr("Load meta for %1", "This is for the task name that loads the meta index.").arg(m_uid));
    // The tasks run in the order they are added, so the index, which announces name and hash,
    // comes ahead of the list itself.
    task->addTask(context().metadataIndex()->loadTask(Net::Mode::Online, forceReload));
    task->addTask(loadTask(Net::Mode::Online, forceReload));
    return task;
}

BaseVersion::Ptr VersionList::at(int row) const
{
    // Unlike data, this does not check the row: it must lie between 0 and count() - 1.
    return m_versions.at(row);
}

void VersionList::sortVersions()
{
    beginResetModel();
    std::sort(m_versions.begin(), m_versions.end(),
              [](const Version::Ptr& a, const Version::Ptr& b) { return *a < *b; });
    // Rows moved: the change handlers must name the new ones.
    for (int row = 0; row < m_versions.size(); ++row)
        setupAddedVersion(row, m_versions.at(row));
    endResetModel();
}

QVariant VersionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Version::Ptr& version = m_versions.at(index.row());
    switch (role) {
        case VersionPointerRole:
            return QVariant::fromValue(BaseVersion::Ptr(version));
        case VersionRole:
        case VersionIdRole:
            return version->version();
        case ParentVersionRole:
            for (const Require& require : version->requirements())
                if (require.uid == "net.minecraft")
                    return require.equals;
            return {};
        case RecommendedRole:
            // External recommendations are matched by version id and add to the entry's own flag;
            // getRecommendedForParent looks at the flag alone.
            return version->isRecommended() || m_externalRecommends.contains(version->version());
        case TypeRole:
            return version->type();
        case JavaMajorRole:
            return javaMajorText(version->version());
        case SortRole:
            return version->rawTime();
        case UidRole:
            return version->uid();
        case TimeRole:
            return version->time();
        case RequiresRole:
            return QVariant::fromValue(version->requirements());
        case VersionPtrRole:
            return QVariant::fromValue(version);
        default:
            return {};
    }
}

QHash<int, QByteArray> VersionList::roleNames() const
{
    QHash<int, QByteArray> names = BaseVersionList::roleNames();
    names.insert(UidRole, "uid");
    names.insert(TimeRole, "time");
    names.insert(SortRole, "sort");
    names.insert(RequiresRole, "requires");
    return names;
}

QString VersionList::localFilename() const
{
    return m_uid + "/index.json";
}

bool VersionList::hasSafeName() const
{
    return OneSixVersionFormat::isValidUid(m_uid);
}

BaseEntity::Reader VersionList::reader() const
{
    return [](const QJsonObject& json) -> Applier {
        // The JSON is parsed when the outer function runs; the applier holds the finished list by
        // value and touches the live entity only when called. The cast is unchecked, so the
        // applier may only be given a VersionList.
        return [list = readVersionList(json)](BaseEntity& entity) {
            static_cast<VersionList&>(entity).mergeRecords(list);
        };
    };
}

QString VersionList::humanReadable() const
{
    return m_name.isEmpty() ? m_uid : m_name;
}

Version::Ptr VersionList::getVersion(const QString& id)
{
    if (Version::Ptr known = m_lookup.value(id))
        return known;
    auto version = std::make_shared<Version>(m_uid, id, context());
    m_lookup.insert(id, version);
    // The new row is the old count: with three entries it is row 3. beginInsertRows has to run
    // before m_versions grows, as Qt demands of a model.
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    setupAddedVersion(row, version);
    m_versions.append(version);
    endInsertRows();
    return version;
}

bool VersionList::hasVersion(const QString& id) const
{
    return std::any_of(m_versions.begin(), m_versions.end(),
                       [&](const Version::Ptr& version) { return version->version() == id; });
}

void VersionList::setName(const QString& name)
{
    m_name = name;
    emit nameChanged(name);
}

void VersionList::mergeNameAndHash(const Ptr& other)
{
    if (other->m_name != m_name)
        setName(other->m_name);
    // A list without a hash does not erase the one already known.
    if (!other->expectedSha256().isEmpty())
        setSha256(other->expectedSha256());
}

void VersionList::mergeRecords(const VersionListRecord& other)
{
    if (other.name != m_name)
        setName(other.name);
    beginResetModel();
    // Merging into an entry can fire its change signals; the flag keeps them from becoming
    // dataChanged in the middle of the reset.
    m_resetting = true;
    if (other.versions.isEmpty())
        qWarning() << "Empty list loaded ...";
    for (const VersionRecord& record : other.versions) {
        // A known id keeps its Version object, so pointers held elsewhere see the new values. An
        // id that comes twice in one list is merged into the entry its first record made.
        Version::Ptr version = m_lookup.value(record.version);
        if (version) {
            version->mergeFromList(record);
        } else {
            version = makeVersion(record, context());
            m_lookup.insert(record.version, version);
            setupAddedVersion(count(), version);
            m_versions.append(version);
        }
        // The comparison goes by type and time, not by the recommended flag, and starts from the
        // pick of earlier merges.
        m_recommended = getBetterVersion(m_recommended, version);
    }
    m_resetting = false;
    endResetModel();
}

void VersionList::mergeFromIndex(const Ptr& other)
{
    mergeNameAndHash(other);
}

Version::Ptr VersionList::getRecommendedForParent(const QString& uid, const QString& version) const
{
    // Row order decides between several matches, so the answer can change after sortVersions.
    for (const Version::Ptr& entry : m_versions)
        if (entry->isRecommended() && versionRequiresParent(entry, uid, version))
            return entry;
    return {};
}

Version::Ptr VersionList::getLatestForParent(const QString& uid, const QString& version) const
{
    Version::Ptr latest;
    for (const Version::Ptr& entry : m_versions)
        if (versionRequiresParent(entry, uid, version))
            latest = getBetterVersion(latest, entry);
    return latest;
}

void VersionList::setupAddedVersion(int row, const Version::Ptr& version)
{
    // Drops the handlers of an earlier call; otherwise an entry moved from row 4 to row 0 would
    // report both rows.
    disconnect(version.get(), nullptr, this, nullptr);
    // Inside a merge the model is being reset: views read every row afterwards anyway.
    const auto cellChanged = [this, row](const QList<int>& roles) {
        if (!m_resetting)
            emit dataChanged(index(row), index(row), roles);
    };
    connect(version.get(), &Version::requiresChanged, this, [cellChanged] { cellChanged({RequiresRole}); });
    connect(version.get(), &Version::timeChanged, this, [cellChanged] { cellChanged({TimeRole, SortRole}); });
    connect(version.get(), &Version::typeChanged, this, [cellChanged] { cellChanged({TypeRole}); });
}
}  // namespace Meta
