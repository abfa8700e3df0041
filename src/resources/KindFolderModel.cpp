/*
 * Turns the kind's list of shown columns into the base model's column tables, and answers each
 * cell from the kind's own functions or from the base model's column of the same meaning. A kind
 * that shows no columns keeps the base model's layout and data. An image not yet at hand is
 * requested from a queue while the cell is drawn; the finished read is stored through the kind and
 * the cell announced as changed.
 */
#include "KindFolderModel.h"

#include <QCoreApplication>

#include "resources/ResourceImageQueue.h"
#include "resources/ShaderPackIndexMigrateTask.h"

namespace {
using Column = ResourceKind::Column;

struct ColumnTraits
{
    // Also the source text looked up in the kind's translation context, so a changed name no
    // longer finds its translations.
    const char* name;
    SortType sortKey;
    ResourceFolderModel::ResizeMode resizeMode;
    bool hideable;
    // The base model's column of the same meaning; -1: none.
    int baseColumn;
};

ColumnTraits traitsOf(Column column)
{
    using Mode = ResourceFolderModel::ResizeMode;
    switch (column) {
        case Column::Enable:
            return {"Enable", SortType::ENABLED, Mode::Interactive, false, 0};
        case Column::Image:
            // An image has no order of its own, so this column sorts by name.
            return {"Image", SortType::NAME, Mode::Interactive, true, -1};
        case Column::Name:
            return {"Name", SortType::NAME, Mode::Stretch, false, 1};
        case Column::PackFormat:
            return {"Pack Format", SortType::PACK_FORMAT, Mode::Interactive, true, -1};
        case Column::LastModified:
            return {"Last Modified", SortType::DATE, Mode::Interactive, true, 2};
        case Column::Provider:
            return {"Provider", SortType::PROVIDER, Mode::Interactive, true, 3};
        case Column::Size:
            return {"Size", SortType::SIZE, Mode::Interactive, true, 4};
    }
    return {"", SortType::NAME, Mode::Interactive, true, -1};
}

constexpr QSize s_imageSize(32, 32);
}  // namespace

KindFolderModel::KindFolderModel(const ResourceKind& kind,
                                 const QDir& dir,
                                 BaseInstance* instance,
                                 bool isIndexed,
                                 bool createFolder,
                                 QObject* parent)
    : ResourceFolderModel(dir, instance, isIndexed, createFolder, parent), m_kind(kind)
{
    if (m_kind.columns.shown.isEmpty())
        return;
    if (m_kind.columns.imageRead)
        setUpImageReads();
    // These lists run parallel, indexed by shown position. The base model's entries have to go
    // first, or every appended one would sit at the wrong position.
    m_columnNames.clear();
    m_columnNamesTranslated.clear();
    m_columnToolTips.clear();
    m_columnSortKeys.clear();
    m_columnResizeModes.clear();
    m_columnsHideable.clear();
    for (int column = 0; column < m_kind.columns.shown.size(); ++column) {
        const ColumnTraits traits = traitsOf(columnAt(column));
        m_columnNames.append(traits.name);
        m_columnNamesTranslated.append(QCoreApplication::translate(m_kind.columns.context, traits.name));
        // value() yields a default entry where the kind gives no tool tip for the column.
        m_columnToolTips.append(m_kind.columns.toolTips.value(column).text());
        m_columnSortKeys.append(traits.sortKey);
        m_columnResizeModes.append(traits.resizeMode);
        m_columnsHideable.append(traits.hideable);
    }
}

void KindFolderModel::setUpImageReads()
{
    m_images = new ResourceImageQueue([this](const Resource& resource) { return holds(resource); }, this);
    connect(m_images, &ResourceImageQueue::imageRead, this,
            [this](const Resource* resource, const QImage& image) { m_kind.columns.storeImage(*resource, image); });
    const int imageColumn = int(m_kind.columns.shown.indexOf(Column::Image));
    connect(m_images, &ResourceImageQueue::readEnded, this, [this, imageColumn](const QString& id) {
        // Looked up by id because rows can shift or vanish while an image is being read; an id
        // that is gone is ignored.
        const auto row = m_resourcesIndex.constFind(id);
        if (row != m_resourcesIndex.constEnd())
            emit dataChanged(index(row.value(), imageColumn), index(row.value(), imageColumn), {Qt::DecorationRole});
    });
}

bool KindFolderModel::startWatching()
{
    // With the metadata beside the files, one folder holds both and is the only path to watch.
    if (m_kind.metadataBesideFiles)
        return ResourceFolderModel::startWatching({m_dir.absolutePath()});
    return ResourceFolderModel::startWatching();
}

QDir KindFolderModel::indexDir() const
{
    return m_kind.metadataBesideFiles ? m_dir : ResourceFolderModel::indexDir();
}

QVariant KindFolderModel::data(const QModelIndex& index, int role) const
{
    if (m_kind.columns.shown.isEmpty())
        return ResourceFolderModel::data(index, role);
    // Checked against the shown columns, since columnAt() must not be given a position outside the
    // list.
    if (!validateIndex(index) || index.column() < 0 || index.column() >= m_kind.columns.shown.size())
        return {};
    const int row = index.row();
    const Column column = columnAt(index.column());
    const Resource& resource = at(row);
    if (role == Qt::DisplayRole && column == Column::PackFormat && m_kind.columns.packFormat)
        return m_kind.columns.packFormat(resource);
    if (role == Qt::DecorationRole && column == Column::Image && m_kind.columns.image) {
        const QPixmap image = m_kind.columns.image(resource, s_imageSize, Qt::KeepAspectRatioByExpanding);
        // The null pixmap is returned for now; when the read ends, dataChanged makes the view ask
        // again. m_images exists only for a kind with an imageRead function, so testing it guards
        // that call as well.
        if (image.isNull() && m_images)
            m_images->request(resource, m_kind.columns.imageRead(resource));
        return image;
    }
    if (role == Qt::ToolTipRole && column == Column::PackFormat)
        return m_columnToolTips.at(index.column());
    if (role == Qt::BackgroundRole)
        return rowBackground(row);
    if (role == Qt::SizeHintRole && column == Column::Image)
        return s_imageSize;
    // The base model counts its columns differently, so the cell is asked for under its base
    // number. With Enable, Image and Name shown, Name is column 2 here but column 1 there. Image
    // and Pack Format have no such column, and roles not answered above stay empty for them.
    const int baseColumn = traitsOf(column).baseColumn;
    if (baseColumn < 0)
        return {};
    return ResourceFolderModel::data(this->index(row, baseColumn), role);
}

QVariant KindFolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool image = section >= 0 && section < m_kind.columns.shown.size() && columnAt(section) == Column::Image;
    // A kind with a wide image header settles the size hint for all sections here: the empty
    // variant leaves the other sections to the view's own sizing.
    if (role == Qt::SizeHintRole && m_kind.columns.wideImageHeader)
        return image ? QVariant(QSize(64, 0)) : QVariant();
    if (role == Qt::ToolTipRole && image)
        return {};
    return ResourceFolderModel::headerData(section, orientation, role);
}

Task* KindFolderModel::createPreUpdateTask()
{
    if (!m_kind.metadataBesideFiles)
        return nullptr;
    return new ShaderPackIndexMigrateTask(m_dir, QDir(m_dir.filePath(".index")));
}

Task* KindFolderModel::createParseTask(const Resource::Ptr& resource)
{
    // The ticket is only read here, not advanced.
    return m_kind.createParseTask ? m_kind.createParseTask(m_nextResolutionTicket.load(), resource) : nullptr;
}
