/*
 * Presents data packs as a table of five columns. The constructor fills parallel lists that
 * describe the columns, data() answers for the image and the pack format itself, and the other
 * cells are passed to the base model under its own column numbers.
 */
#include "DataPackFolderModel.h"

#include "resources/LocalDataPackParseTask.h"

DataPackFolderModel::DataPackFolderModel(const QString& dir,
                                         BaseInstance* instance,
                                         bool isIndexed,
                                         bool createFolder,
                                         QObject* parent)
    : ResourceFolderModel(QDir(dir), instance, isIndexed, createFolder, parent)
{
    // Position n in each of these lists describes column n, so a new column needs an entry in all
    // of them, and in columnCount() and baseColumn too.
    m_columnNames = {"Enable", "Image", "Name", "Pack Format", "Last Modified"};
    m_columnNamesTranslated = {tr("Enable"), tr("Image"), tr("Name"), tr("Pack Format"), tr("Last Modified")};
    m_columnToolTips = {tr("Is the data pack enabled? (Only valid for ZIPs)"), QString(),
                        tr("The name of the data pack."),
                        tr("The data pack format ID, as well as the Minecraft versions it was designed for."),
                        tr("The date and time this data pack was last changed (or added).")};
    // The image has no order of its own, so its column sorts by name.
    m_columnSortKeys = {SortType::ENABLED, SortType::NAME, SortType::NAME, SortType::PACK_FORMAT, SortType::DATE};
    m_columnResizeModes = {ResizeMode::Interactive, ResizeMode::Interactive, ResizeMode::Stretch,
                           ResizeMode::Interactive, ResizeMode::Interactive};
    m_columnsHideable = {false, true, false, true, true};
}

int DataPackFolderModel::columnCount(const QModelIndex& parent) const
{
    // The rows have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : 5;
}

QVariant DataPackFolderModel::data(const QModelIndex& index, int role) const
{
    if (!validateIndex(index))
        return {};
    const int row = index.row();
    const int column = index.column();
    // The cast is unchecked and rests on every row holding a DataPack.
    const auto& pack = static_cast<const DataPack&>(at(row));
    if (role == Qt::DisplayRole && column == 3)
        return pack.packFormatStr();
    if (role == Qt::DecorationRole && column == 1)
        return pack.image(QSize(32, 32), Qt::KeepAspectRatioByExpanding);
    if (role == Qt::ToolTipRole && column == 3)
        return m_columnToolTips.at(3);
    // Answered before the mapping below, so the image and format cells get the row's background as
    // well.
    if (role == Qt::BackgroundRole)
        return rowBackground(row);
    if (role == Qt::SizeHintRole && column == 1)
        return QSize(32, 32);
    // Maps a column here to the base model's: 2 (name) becomes 1 and 4 (date) becomes 2. The -1 of
    // image and format means the base has no such column, so roles not answered above give an
    // empty value.
    static constexpr int baseColumn[] = {0, -1, 1, -1, 2};
    if (column < int(std::size(baseColumn)) && baseColumn[column] >= 0)
        return ResourceFolderModel::data(this->index(row, baseColumn[column]), role);
    return {};
}

QVariant DataPackFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::SizeHintRole)
        return section == 1 ? QVariant(QSize(64, 0)) : QVariant();
    if (role == Qt::ToolTipRole && section == 1)
        return {};
    return ResourceFolderModel::headerData(section, orientation, role);
}

QList<DataPack*> DataPackFolderModel::selectedDataPacks(const QModelIndexList& indexes) const
{
    QList<DataPack*> packs;
    for (Resource* resource : selectedResources(indexes))
        packs.append(static_cast<DataPack*>(resource));
    return packs;
}

Task* DataPackFolderModel::createParseTask(const Resource::Ptr& resource)
{
    return new LocalDataPackParseTask(m_nextResolutionTicket.load(), resource.staticCast<DataPack>());
}
