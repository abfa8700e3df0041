#pragma once

#include "resources/ResourceFolderModel.h"
#include "resources/ResourceKind.h"

class ResourceImageQueue;

// The folder model of one kind of resource folder, laid out by the kind's row: its id, its columns and their
// texts, the image and pack format cells, the resource each file becomes and the task that parses it, and where
// its packwiz metadata lies.
class KindFolderModel : public ResourceFolderModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KindFolderModel)
public:
    KindFolderModel(const ResourceKind& kind,
                    const QDir& dir,
                    BaseInstance* instance,
                    bool isIndexed,
                    bool createFolder,
                    QObject* parent = nullptr);

    const ResourceKind& kind() const { return m_kind; }
    QString id() const override { return m_kind.id; }

    bool startWatching() override;
    QDir indexDir() const override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    Task* createPreUpdateTask() override;
    ResourceFolderLoadTask::CreateFunc resourceFactory() const override { return m_kind.createResource; }
    Task* createParseTask(const Resource::Ptr& resource) override;

    // The resources of the column-0 indexes as the kind's own type, in the order given.
    template <typename T>
    QList<T*> selected(const QModelIndexList& indexes) const
    {
        QList<T*> resources;
        for (Resource* resource : selectedResources(indexes))
            resources.append(static_cast<T*>(resource));
        return resources;
    }

private:
    void setUpImageReads();
    ResourceKind::Column columnAt(int column) const { return m_kind.columns.shown.at(column); }

    const ResourceKind m_kind;
    // Reads the images the rows ask for; null for a kind without an image column.
    ResourceImageQueue* m_images = nullptr;
};
