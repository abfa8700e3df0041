#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "instances/InstanceGroupFile.h"

class QObject;

// Which instance is in which group, how many members each group has, and which sections are collapsed (the
// empty name stands for the ungrouped section), kept in the group file "instgroups.json" of one folder.
// Knows nothing of instance objects or the model: callers say which instances exist.
class InstanceGroups final
{
public:
    explicit InstanceGroups(QString folder) : m_folder(std::move(folder)) {}

    // Another instances folder: its group file has not been read yet.
    void setFolder(const QString& folder);
    QString filePath() const;

    // True once the group file was read or saved; a missing or unusable file leaves it false, so it is tried
    // again.
    bool isLoaded() const { return m_loaded; }
    // Whether a save of the group file is on its way.
    bool isSaving() const { return m_savesInFlight.contains(filePath()); }
    // Reads the group file over the groups held; a missing or unusable file changes nothing, and neither does
    // a file with a save of these groups still on its way.
    void load();
    // The same for a file read elsewhere (on the pool) from filePath().
    void apply(InstanceGroupFile::ReadResult result, InstanceGroupFile::Contents contents);
    // Writes the groups of the instances in `existingIds` on the pool; `landed(ok)` follows on the receiver's
    // thread, which owns this. An unusable file read before is kept aside first; when that fails nothing is
    // written, so it is never lost, and the next save tries again.
    void save(const QSet<QString>& existingIds, QObject* receiver, std::function<void(bool ok)> landed);

    QString groupOf(const QString& id) const { return m_groupOfInstance.value(id); }
    // False when the instance was in that group already.
    bool setGroup(const QString& id, const QString& group);
    // Takes the instance out of its group.
    void remove(const QString& id);
    // Group names with at least one member, in name order.
    QStringList names() const { return m_memberCounts.keys(); }

    // The group's name and section state go; `members` leave it.
    void deleteGroup(const QString& name, const QStringList& members);
    // `members` move to the new name, and the section state with them.
    void renameGroup(const QString& oldName, const QString& newName, const QStringList& members);

    bool isCollapsed(const QString& name) const { return m_collapsed.contains(name); }
    void setCollapsed(const QString& name, bool collapsed);

private:
    void addMember(const QString& group);
    void removeMember(const QString& group);

    QString m_folder;
    QMap<QString, QString> m_groupOfInstance;
    QMap<QString, int> m_memberCounts;
    QSet<QString> m_collapsed;
    bool m_loaded = false;
    // Set while the group file on disk could not be used: every save keeps it aside first, on the pool, until
    // one has, so no save queued meanwhile writes over it.
    std::shared_ptr<std::atomic_bool> m_unusableFile;
    // Saves handed to the pool and not landed yet, by group file.
    QHash<QString, int> m_savesInFlight;
};
