#pragma once

#include <QHash>
#include <QSet>

#include "resources/Mod.h"
#include "resources/ResourceFolderModel.h"

class ResourceImageQueue;

// The folder model of an instance's mods, core mods or nil mods. It parses every entry into a Mod and links the
// mods of the folder by what they require (their descriptors' ids and their metadata's required projects), so
// enabling a mod can offer to enable what it needs and disabling one what needs it.
class ModFolderModel : public ResourceFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModFolderModel)
public:
    ModFolderModel(const QDir& folder,
                   BaseInstance* instance,
                   bool isIndexed,
                   bool createFolder,
                   QObject* parent = nullptr);

    QString id() const override { return "mods"; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // What the list and the info panel say of a mod file that cannot be opened.
    static QString unreadableText();
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    bool setResourceEnabled(const QModelIndexList& indexes, EnableAction action) override;

    using ResourceFolderModel::indexesOf;

    QList<Mod*> allMods() const;
    // The mods of the column-0 indexes, in the order given.
    QList<Mod*> selectedMods(const QModelIndexList& indexes) const;
    bool isValid() const;

    // The names of the mods that the mods of the id require, and of those that require them.
    QStringList requiresList(const QString& modId) const;
    QStringList requiredByList(const QString& modId) const;
    // The column-0 indexes of the mods that an enable would have to enable too, or a disable to disable.
    QModelIndexList getAffectedMods(const QModelIndexList& indexes, EnableAction action) const;

    using Relation = QHash<QString, QSet<Mod*>>;
    // Both hold only mods of the rows.
    const Relation& requiredByMap() const { return m_requiredByMap; }
    const Relation& requiresMap() const { return m_requiresMap; }

protected Q_SLOTS:
    void onUpdateSucceeded() override;
    void onParseSucceeded(int ticket, const QString& resourceId) override;
    void onParseFinished();

protected:
    void removalLanded() override;
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override;
    Task* createParseTask(const Resource::Ptr& resource) override;
    void aboutToReplace(const Resource& shown) override { forget(static_cast<const Mod*>(&shown)); }

private:
    void rebuildGraph();
    // Takes a mod that leaves the rows out of every relation, so none reaches it afterwards.
    void forget(const Mod* mod);
    // Sets the counts from the relations and tells the views of the rows that changed.
    void refreshCounts(int firstColumn);
    QModelIndexList indexesOf(const QSet<Mod*>& mods) const;
    QList<Resource::Ptr> held(const QSet<Mod*>& mods) const;

    // Reads the icons the rows ask for.
    ResourceImageQueue* m_icons;
    Relation m_requiredByMap;
    Relation m_requiresMap;
};
