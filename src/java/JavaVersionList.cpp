/*
 * Presents the runtimes of one metadata version as a list model, limited to this machine's
 * platform. sortVersions is the one place that fills m_rows; it runs at construction if the data
 * is already there, and again whenever a load task from getLoadTask finishes. The other methods
 * read that copy, so rows change only with a rebuild, never directly with the metadata.
 */
#include "JavaVersionList.h"

#include <algorithm>

#include "java/JavaUtils.h"
#include "meta/VersionList.h"
#include "util/SysInfo.h"

namespace Java {

// The operands are swapped to get descending order. If either one is no Java metadata the answer
// is false both ways, so the pair counts as equal.
bool sortJavas(const BaseVersion::Ptr& left, const BaseVersion::Ptr& right)
{
    const auto* l = dynamic_cast<const Metadata*>(left.get());
    const auto* r = dynamic_cast<const Metadata*>(right.get());
    return l && r && *r < *l;
}

VersionList::VersionList(Meta::Version::Ptr version, QObject* parent)
    : BaseVersionList(parent), m_version(std::move(version))
{
    // Data loaded earlier needs no new task, so the rows are built at once.
    if (isLoaded())
        sortVersions();
}

VersionList::~VersionList() = default;

Task::Ptr VersionList::getLoadTask(bool forceReload)
{
    // Should the same task be handed out twice, the unique connection still gives one rebuild per
    // finish.
    Task::Ptr task = m_version->loadTask(Net::Mode::Online, forceReload);
    // Rebuilt whatever the outcome: a failed reload may still have left older data.
    connect(task.get(), &Task::finished, this, &VersionList::sortVersions, Qt::UniqueConnection);
    return task;
}

bool VersionList::isLoaded()
{
    return m_version && m_version->data() && m_version->isLoaded();
}

BaseVersion::Ptr VersionList::at(int row) const
{
    return m_rows.at(row);
}

QList<int> VersionList::providesRoles() const
{
    return {VersionPointerRole,         VersionIdRole, VersionRole, RecommendedRole, JavaNameRole, TypeRole,
            Meta::VersionList::TimeRole};
}

void VersionList::sortVersions()
{
    // Without data the old rows stay and no model reset is announced.
    if (!m_version || !m_version->data())
        return;
    const QString platform = SysInfo::getSupportedJavaArchitecture();
    beginResetModel();
    const QList<MetadataPtr> runtimes = m_version->data()->runtimes;
    // Cleared before the check, so an unsupported platform ends with an empty list, not stale
    // rows.
    m_rows.clear();
    if (platform.isEmpty() || runtimes.isEmpty()) {
        qCWarning(javaLogC) << "No Java versions found for your operating system:" << SysInfo::currentSystem()
                            << SysInfo::useQTForArch();
    } else {
        std::copy_if(runtimes.begin(), runtimes.end(), std::back_inserter(m_rows),
                     [&platform](const MetadataPtr& runtime) { return runtime->runtimeOS == platform; });
        std::sort(m_rows.begin(), m_rows.end(), sortJavas);
    }
    endResetModel();
}

QVariant VersionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= count())
        return {};
    const MetadataPtr& runtime = m_rows.at(index.row());
    switch (role) {
        case VersionPointerRole:
            // Converted to the base pointer, because a QVariant is read back by its exact type.
            return QVariant::fromValue(BaseVersion::Ptr(runtime));
        case VersionRole:
        case VersionIdRole:
            return runtime->descriptor();
        case RecommendedRole:
            return false;
        case TypeRole:
            return runtime->packageType;
        case JavaNameRole:
            return runtime->name();
        case JavaMajorRole:
            return javaMajorText(runtime->descriptor());
        case SortRole:
            // Row 0 gives 0 and row 3 gives -3, so the newest build has the highest sort value.
            return -index.row();
        case Meta::VersionList::TimeRole:
            return runtime->releaseTime;
        default:
            return {};
    }
}
}  // namespace Java
