/*
 * Serves the found Java runtimes as a list model. load() starts a task that is given this list,
 * and updateListData() takes in the entries, sorts them and ends the loading state. The sort order
 * is that of JavaInstall's const comparison.
 */
#include "JavaInstallList.h"

#include <algorithm>

#include "java/JavaInstall.h"

JavaInstallList::JavaInstallList(QObject* parent,
                                 bool onlyManagedVersions,
                                 std::function<JavaScanSettings()> scanSettings)
    : BaseVersionList(parent), m_managedOnly(onlyManagedVersions), m_scanSettings(std::move(scanSettings))
{}

Task::Ptr JavaInstallList::getLoadTask(bool)
{
    load();
    return getCurrentTask();
}

Task::Ptr JavaInstallList::getCurrentTask()
{
    if (m_loadState == LoadState::Loading)
        return m_loadTask;
    return {};
}

void JavaInstallList::load()
{
    // A load asked for during another starts nothing; getLoadTask() then returns the task already
    // running.
    if (m_loadState == LoadState::Loading)
        return;
    m_loadState = LoadState::Loading;
    // The scan settings are asked for anew at each load, so a change counts from the next one.
    m_loadTask = makeShared<JavaListLoadTask>(this, m_managedOnly, m_scanSettings());
    m_loadTask->start();
}

QVariant JavaInstallList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const auto java = std::dynamic_pointer_cast<JavaInstall>(m_entries.at(index.row()));
    if (!java)
        return {};
    switch (role) {
        case VersionPointerRole:
            return QVariant::fromValue(m_entries.at(index.row()));
        case VersionRole:
            return java->javaVersion.toString();
        case VersionIdRole:
            return java->descriptor();
        case RecommendedRole:
            return false;
        case PathRole:
            return java->path;
        case ArchitectureRole:
            return java->architecture;
        // Choosers sort descending on this, which keeps the list's own order.
        case SortRole:
            // Row 0 gives 0 and row 2 gives -2, so descending order puts row 0 first.
            return -index.row();
        default:
            return {};
    }
}

QList<int> JavaInstallList::providesRoles() const
{
    return {VersionPointerRole, VersionIdRole, VersionRole, RecommendedRole, PathRole, ArchitectureRole};
}

void JavaInstallList::updateListData(QList<BaseVersion::Ptr> versions)
{
    beginResetModel();
    m_entries = std::move(versions);
    // Sorted inside the reset, so views do not see the entries in their found order.
    sortEntries();
    endResetModel();
    m_loadState = LoadState::Loaded;
    // Drops only this list's share of the task; a caller holding its own pointer keeps it.
    m_loadTask.reset();
}

void JavaInstallList::sortVersions()
{
    beginResetModel();
    sortEntries();
    endResetModel();
}

void JavaInstallList::sortEntries()
{
    std::stable_sort(m_entries.begin(), m_entries.end(), sortJavas);
}

bool sortJavas(const BaseVersion::Ptr& left, const BaseVersion::Ptr& right)
{
    // A reference cast throws std::bad_cast on another kind of version, so sorting needs a list of
    // JavaInstall entries alone, none of them null.
    const auto& leftJava = dynamic_cast<const JavaInstall&>(*left);
    const auto& rightJava = dynamic_cast<const JavaInstall&>(*right);
    return leftJava < rightJava;
}
