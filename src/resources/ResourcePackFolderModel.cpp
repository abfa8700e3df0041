/*
 * Presents a folder of resource packs as a seven-column table by adding an image and a pack format
 * column to what the base folder model already shows. The constructor fills the per-column lists
 * that the base class holds, and the data and header methods answer for the two extra columns and
 * pass the rest on under the base model's column numbers. Parse tasks made here carry the current
 * resolution ticket and the pack they are to read.
 */
#include "ResourcePackFolderModel.h"

#include "resources/LocalDataPackParseTask.h"

ResourcePackFolderModel::ResourcePackFolderModel(const QDir& dir,
                                                 BaseInstance* instance,
                                                 bool isIndexed,
                                                 bool createFolder,
                                                 QObject* parent)
    : ResourceFolderModel(dir, instance, isIndexed, createFolder, parent)
{
    // These lists run in parallel, indexed by column 0 to 6. A new column needs an entry at the
    // same place in each of them, and in the count, the column numbers and the mapping used below.
    m_columnNames = {"Enable", "Image", "Name", "Pack Format", "Last Modified", "Provider", "Size"};
    m_columnNamesTranslated = {tr("Enable"),        tr("Image"),    tr("Name"), tr("Pack Format"),
                               tr("Last Modified"), tr("Provider"), tr("Size")};
    m_columnToolTips = {tr("Is the resource pack enabled?"),
                        QString(),
                        tr("The name of the resource pack."),
                        tr("The resource pack format ID, as well as the Minecraft versions it was designed for."),
                        tr("The date and time this resource pack was last changed (or added)."),
                        tr("The source provider of the resource pack."),
                        tr("The size of the resource pack.")};
    // The image column has no order of its own, so it sorts by name.
    m_columnSortKeys = {SortType::ENABLED, SortType::NAME,     SortType::NAME, SortType::PACK_FORMAT,
                        SortType::DATE,    SortType::PROVIDER, SortType::SIZE};
    m_columnResizeModes = QList<ResizeMode>(7, ResizeMode::Interactive);
    m_columnResizeModes[2] = ResizeMode::Stretch;
    m_columnsHideable = {false, true, false, true, true, true, true};
}

int ResourcePackFolderModel::columnCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : 7;
}

QVariant ResourcePackFolderModel::data(const QModelIndex& index, int role) const
{
    if (!validateIndex(index))
        return {};
    const int row = index.row();
    const int column = index.column();
    const auto& pack = static_cast<const ResourcePack&>(at(row));
    if (role == Qt::DisplayRole && column == 3)
        return pack.packFormatStr();
    if (role == Qt::DecorationRole && column == 1)
        return pack.image(QSize(32, 32), Qt::KeepAspectRatioByExpanding);
    if (role == Qt::ToolTipRole && column == 3)
        return m_columnToolTips.at(3);
    // Answered before the mapping below, so that the image and format cells, which have no base
    // column, are coloured like the rest of their row.
    if (role == Qt::BackgroundRole)
        return rowBackground(row);
    if (role == Qt::SizeHintRole && column == 1)
        return QSize(32, 32);
    // Base model column for each column here, -1 where it has none. Last Modified is column 4 here
    // and 2 there; column 3 gives -1, so a role not answered above yields an empty value.
    static constexpr int baseColumn[] = {0, -1, 1, -1, 2, 3, 4};
    if (column < int(std::size(baseColumn)) && baseColumn[column] >= 0)
        return ResourceFolderModel::data(this->index(row, baseColumn[column]), role);
    return {};
}

QVariant ResourcePackFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::SizeHintRole)
        return section == 1 ? QVariant(QSize(64, 0)) : QVariant();
    if (role == Qt::ToolTipRole && section == 1)
        return {};
    return ResourceFolderModel::headerData(section, orientation, role);
}

QList<ResourcePack*> ResourcePackFolderModel::selectedResourcePacks(const QModelIndexList& indexes) const
{
    QList<ResourcePack*> packs;
    for (Resource* resource : selectedResources(indexes))
        packs.append(static_cast<ResourcePack*>(resource));
    return packs;
}

Task* ResourcePackFolderModel::createParseTask(const Resource::Ptr& resource)
{
    return new LocalDataPackParseTask(m_nextResolutionTicket.load(), resource.staticCast<DataPack>());
}
