/*
 * Holds the groups in memory and moves them to and from the group file. load() reads the file and
 * hands the result to apply(), which also takes a file read elsewhere; save() composes the current
 * state and counts itself in m_savesInFlight until its callback runs. While a save of the current
 * file is counted, load() and apply() do nothing, so older content cannot replace newer. The edits
 * change memory only and reach the disk with the next save().
 */
#include "InstanceGroups.h"

#include <QDebug>
#include <QFileInfo>
#include <atomic>
#include <memory>

#include "instances/InstanceGroupFile.h"
#include "settings/SettingsFiles.h"
#include "tasks/DurableWrites.h"

void InstanceGroups::setFolder(const QString& folder)
{
    // The groups held stay as they are. Saves in flight are counted under the old path, so they do
    // not hold back a load from another folder.
    m_folder = folder;
    m_loaded = false;
    m_unusableFile.reset();
}

QString InstanceGroups::filePath() const
{
    return m_folder + "/instgroups.json";
}

void InstanceGroups::load()
{
    // The file is older than the groups held until the save lands.
    if (m_savesInFlight.contains(filePath()))
        return;
    qDebug() << "Will load group list now.";
    InstanceGroupFile::Contents contents;
    const InstanceGroupFile::ReadResult result = InstanceGroupFile::read(filePath(), contents);
    apply(result, std::move(contents));
}

void InstanceGroups::apply(InstanceGroupFile::ReadResult result, InstanceGroupFile::Contents contents)
{
    // A save begun after the read is newer than what was read.
    if (m_savesInFlight.contains(filePath()))
        return;
    switch (result) {
        case InstanceGroupFile::ReadResult::Missing:
            return;
        case InstanceGroupFile::ReadResult::Unusable:
            // A new flag for each unusable read: a save queued earlier holds the previous flag,
            // and clearing that one says nothing about this file.
            m_unusableFile = std::make_shared<std::atomic_bool>(true);
            return;
        case InstanceGroupFile::ReadResult::Read:
            break;
    }
    m_groupOfInstance = std::move(contents.groupOfInstance);
    m_memberCounts = std::move(contents.memberCounts);
    // Sections collapsed in memory stay so and those of the file are added, whereas the groups and
    // counts above are replaced.
    m_collapsed.unite(contents.collapsed);
    m_unusableFile.reset();
    m_loaded = true;
    qDebug() << "Group list loaded.";
}

void InstanceGroups::save(const QSet<QString>& existingIds, QObject* receiver, std::function<void(bool)> landed)
{
    const QString groupFile = filePath();
    DurableWrites::Step keepBrokenFile;
    if (m_unusableFile) {
        // Captures the path and the flag, not `this`, as it runs on the pool. The flag is tested
        // there again: with two saves queued, the first keeps the file aside and clears it, and
        // the second returns at once instead of setting aside the good file the first has written.
        keepBrokenFile = [groupFile, unusable = m_unusableFile] {
            if (!unusable->load())
                return true;
            if (QFileInfo::exists(groupFile)) {
                const QString kept = SettingsFiles::keepBrokenFile(groupFile);
                if (kept.isEmpty()) {
                    qCritical() << "Not saving the instance groups: the unreadable file" << groupFile
                                << "could not be kept aside and would be lost";
                    return false;
                }
                qWarning() << "The unreadable instance group file was kept as" << kept;
            }
            unusable->store(false);
            return true;
        };
    }
    // What is held now is what the file will hold: a load meanwhile must not bring back the older file.
    m_loaded = true;

    QMap<QString, QSet<QString>> members;
    for (auto it = m_groupOfInstance.cbegin(); it != m_groupOfInstance.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        // Left out of the file only: the entry stays in memory, so the instance is written with
        // its group again if a later save finds it existing.
        if (!existingIds.contains(it.key())) {
            qDebug() << "Skipping saving missing instance" << it.key() << "to groups list.";
            continue;
        }
        members[it.value()].insert(it.key());
    }
    // Counted under the path of this moment, since setFolder() may change filePath() before the
    // save lands. The callback removes the entry at zero because the other methods test only
    // whether the key is there.
    ++m_savesInFlight[groupFile];
    DurableWrites::write(
        groupFile, InstanceGroupFile::compose(members, m_collapsed), receiver,
        [this, groupFile, unusable = m_unusableFile, landed = std::move(landed)](bool ok) {
            if (--m_savesInFlight[groupFile] == 0)
                m_savesInFlight.remove(groupFile);
            if (ok)
                qDebug() << "Group list saved.";
            else
                qCritical() << "Failed to write instance group file" << groupFile;
            // Compared as pointers: after a newer unusable read the member holds another flag,
            // which must stay. The result of the write does not matter here, as the broken file is
            // already out of the way.
            if (unusable && !unusable->load() && unusable == m_unusableFile)
                m_unusableFile.reset();
            if (landed)
                landed(ok);
        },
        std::move(keepBrokenFile));
}

bool InstanceGroups::setGroup(const QString& id, const QString& group)
{
    if (auto it = m_groupOfInstance.constFind(id); it != m_groupOfInstance.cend()) {
        if (it.value() == group)
            return false;
        // Leaving comes before joining: moving the only member of A to B takes the count of A from
        // 1 to 0, so A goes together with its collapsed state.
        if (!it.value().isEmpty())
            removeMember(it.value());
    }
    m_groupOfInstance.insert(id, group);
    addMember(group);
    return true;
}

void InstanceGroups::remove(const QString& id)
{
    // An unknown id gives an empty string and is then treated like an ungrouped one.
    const QString group = m_groupOfInstance.take(id);
    if (!group.isEmpty())
        removeMember(group);
}

void InstanceGroups::deleteGroup(const QString& name, const QStringList& members)
{
    // The count goes as a whole, so `members` must name the full group: an id left out would still
    // point to the deleted name.
    m_memberCounts.remove(name);
    m_collapsed.remove(name);
    for (const QString& id : members)
        m_groupOfInstance.remove(id);
}

void InstanceGroups::renameGroup(const QString& oldName, const QString& newName, const QStringList& members)
{
    // Dropped first and then counted anew member by member, so a rename to the same name stays
    // correct and one to an existing group merges them: 2 members joining 3 give 5.
    m_memberCounts.remove(oldName);
    if (m_collapsed.remove(oldName))
        m_collapsed.insert(newName);
    for (const QString& id : members) {
        m_groupOfInstance.insert(id, newName);
        addMember(newName);
    }
}

void InstanceGroups::setCollapsed(const QString& name, bool collapsed)
{
    if (collapsed)
        m_collapsed.insert(name);
    else
        m_collapsed.remove(name);
}

void InstanceGroups::addMember(const QString& group)
{
    // The ungrouped section is not counted, which keeps the empty name out of names().
    if (!group.isEmpty())
        ++m_memberCounts[group];
}

void InstanceGroups::removeMember(const QString& group)
{
    // For a group without a count, operator[] creates a 0 that becomes -1; testing for <= 0
    // removes that entry again.
    if (--m_memberCounts[group] <= 0) {
        m_memberCounts.remove(group);
        m_collapsed.remove(group);
    }
}
