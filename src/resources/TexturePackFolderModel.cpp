/*
 * Presents a folder of texture packs as a six-column table, which is the base folder model's table
 * with an image column put in second place. The constructor fills the per-column lists the base
 * class holds; cell requests are either answered here, for images and row backgrounds, or passed
 * on under the base model's column number. Parse tasks are created with the current resolution
 * ticket.
 */
#include "TexturePackFolderModel.h"

#include "resources/LocalTexturePackParseTask.h"

TexturePackFolderModel::TexturePackFolderModel(const QDir& dir,
                                               BaseInstance* instance,
                                               bool isIndexed,
                                               bool createFolder,
                                               QObject* parent)
    : ResourceFolderModel(dir, instance, isIndexed, createFolder, parent)
{
    // The lists are indexed by column, 0 to 5, and must agree in length and order with each other,
    // with the column count and with the mapping used for cell data.
    m_columnNames = {"Enable", "Image", "Name", "Last Modified", "Provider", "Size"};
    m_columnNamesTranslated = {tr("Enable"), tr("Image"), tr("Name"), tr("Last Modified"), tr("Provider"), tr("Size")};
    m_columnToolTips = {tr("Is the texture pack enabled?"),
                        QString(),
                        tr("The name of the texture pack."),
                        tr("The date and time this texture pack was last changed (or added)."),
                        tr("The source provider of the texture pack."),
                        tr("The size of the texture pack.")};
    // Image shares the name's sort key, having none of its own.
    m_columnSortKeys = {SortType::ENABLED, SortType::NAME,     SortType::NAME,
                        SortType::DATE,    SortType::PROVIDER, SortType::SIZE};
    m_columnResizeModes = QList<ResizeMode>(6, ResizeMode::Interactive);
    m_columnResizeModes[2] = ResizeMode::Stretch;
    m_columnsHideable = {false, true, false, true, true, true};
}

int TexturePackFolderModel::columnCount(const QModelIndex& parent) const
{
    // Only the invisible root has columns; a row has no children.
    return parent.isValid() ? 0 : 6;
}

QVariant TexturePackFolderModel::data(const QModelIndex& index, int role) const
{
    if (!validateIndex(index))
        return {};
    const int row = index.row();
    const int column = index.column();
    // The cast is unchecked and relies on the rows of this model being texture packs. The index
    // was validated above, before the row is looked up.
    if (role == Qt::DecorationRole && column == 1)
        return static_cast<const TexturePack&>(at(row)).image(QSize(32, 32), Qt::KeepAspectRatioByExpanding);
    if (role == Qt::SizeHintRole && column == 1)
        return QSize(32, 32);
    // Has to come before the mapping, which would leave the image cell without the row's colour.
    if (role == Qt::BackgroundRole)
        return rowBackground(row);
    // Columns after the image shift down by one: Size is 5 here and 4 in the base model. The image
    // itself is -1, so roles not handled above give an empty value for it.
    static constexpr int baseColumn[] = {0, -1, 1, 2, 3, 4};
    if (column < int(std::size(baseColumn)) && baseColumn[column] >= 0)
        return ResourceFolderModel::data(this->index(row, baseColumn[column]), role);
    return {};
}

QVariant TexturePackFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The image column has no tooltip text, so its header gives an empty value.
    if (role == Qt::ToolTipRole && section == 1)
        return {};
    return ResourceFolderModel::headerData(section, orientation, role);
}

QList<TexturePack*> TexturePackFolderModel::selectedTexturePacks(const QModelIndexList& indexes) const
{
    QList<TexturePack*> packs;
    // The result keeps the order in which the base class returns the selection; the pointers are
    // to the model's own resources, not to copies.
    for (Resource* resource : selectedResources(indexes))
        packs.append(static_cast<TexturePack*>(resource));
    return packs;
}

Task* TexturePackFolderModel::createParseTask(const Resource::Ptr& resource)
{
    return new LocalTexturePackParseTask(m_nextResolutionTicket.load(), resource.staticCast<TexturePack>());
}
