#include "FilterModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileSystemModel>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"
#include "ui/instance/pages/ScreenshotThumbnail.h"

namespace {
constexpr int g_jobsAtOnce = 4;

const QRegularExpression& screenshotPngSuffix()
{
    static const QRegularExpression suffix("\\.png$");
    return suffix;
}
}  // namespace

FilterModel::FilterModel(QObject* parent)
    : QIdentityProxyModel(parent), m_thumbnailCache(std::make_shared<RWStorage<QString, QIcon>>())
{
    m_thumbnailCache->add("placeholder", QIcon::fromTheme("screenshot-placeholder"));
    connect(&m_writes, &Platform::FolderWrites::fileWritten, this, &FilterModel::fileChanged);
}

FilterModel::~FilterModel() = default;

void FilterModel::setSourceModel(QAbstractItemModel* source)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    QIdentityProxyModel::setSourceModel(source);
    if (!source) {
        m_writes.stop();
        return;
    }
    // The folder's model reads the folder again when entries come, go or are replaced, and tells the rows
    // whose size or time changed.
    m_sourceConnections = {
        connect(source, &QAbstractItemModel::dataChanged, this, &FilterModel::sourceRowsChanged),
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &FilterModel::sourceRowsGoing)};
    if (auto* files = qobject_cast<QFileSystemModel*>(source)) {
        m_sourceConnections.append(
            connect(files, &QFileSystemModel::rootPathChanged, &m_writes, &Platform::FolderWrites::watch));
        if (!files->rootPath().isEmpty())
            m_writes.watch(files->rootPath());
    }
}

FilterModel::Stamp FilterModel::stampOf(const QModelIndex& sourceIndex) const
{
    // What the folder's model read on its own thread; asking it reads nothing.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || !sourceIndex.isValid())
        return {};
    return {files->size(sourceIndex), files->lastModified(sourceIndex)};
}

void FilterModel::sourceRowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    const QAbstractItemModel* source = sourceModel();
    if (!source || !topLeft.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex sourceIndex = source->index(row, 0, topLeft.parent());
        const QString path = source->data(sourceIndex, QFileSystemModel::FilePathRole).toString();
        const auto made = m_madeFor.constFind(path);
        if (made != m_madeFor.cend() && *made != stampOf(sourceIndex))
            fileChanged(path);
    }
}

void FilterModel::sourceRowsGoing(const QModelIndex& parent, int first, int last)
{
    const QAbstractItemModel* source = sourceModel();
    // A file that comes back under the name gets a thumbnail of its own.
    for (int row = first; row <= last; ++row) {
        const QString path = source->data(source->index(row, 0, parent), QFileSystemModel::FilePathRole).toString();
        m_thumbnailCache->setStale(path);
        m_failedPaths.remove(path);
        m_madeFor.remove(path);
    }
}

QVariant FilterModel::data(const QModelIndex& proxyIndex, int role) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return QVariant();
    const QModelIndex sourceIndex = mapToSource(proxyIndex);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        QString name = source->data(sourceIndex, role).toString();
        return name.remove(screenshotPngSuffix());
    }
    if (role == Qt::DecorationRole) {
        const QString path = source->data(sourceIndex, QFileSystemModel::FilePathRole).toString();
        // Scheduling changes only caching state, not what the model answers.
        auto* self = const_cast<FilterModel*>(this);
        QIcon icon;
        const bool made = m_thumbnailCache->get(path, icon);
        if ((!made || m_thumbnailCache->stale(path)) && !m_failedPaths.contains(path)) {
            self->m_madeFor.insert(path, stampOf(sourceIndex));
            self->thumbnailImage(path);
        }
        return made ? icon : m_thumbnailCache->get("placeholder");
    }
    return source->data(sourceIndex, role);
}

bool FilterModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    auto* source = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::EditRole || !sourceModel())
        return false;
    if (source) {
        // Makes the model drop its cached view of the name filters, so the renamed file shows up again.
        source->setNameFilterDisables(true);
        source->setNameFilterDisables(false);
    }
    return sourceModel()->setData(mapToSource(index), value.toString() + ".png", Qt::EditRole);
}

void FilterModel::thumbnailImage(const QString& path)
{
    if (m_pendingPaths.contains(path))
        return;
    m_pendingPaths.insert(path);
    m_queuedPaths.append(path);
    startQueuedJobs();
}

void FilterModel::startQueuedJobs()
{
    while (m_runningJobs < g_jobsAtOnce && !m_queuedPaths.isEmpty()) {
        const QString path = m_queuedPaths.takeFirst();
        ++m_runningJobs;
        // A job reads only its file and may outlive the model (a slow disk, a closed page): its image goes to
        // the application, which drops it when the model is gone, so nobody waits for it.
        runOnPool(
            Platform::workPool(), QCoreApplication::instance(), [path] { return ScreenshotThumbnail::make(path); },
            [self = QPointer<FilterModel>(this), path](const ScreenshotThumbnail::Result& result) {
                if (!self)
                    return;
                --self->m_runningJobs;
                self->thumbnailMade(path, result);
                self->startQueuedJobs();
            });
    }
}

void FilterModel::thumbnailMade(const QString& path, const ScreenshotThumbnail::Result& result)
{
    switch (result.outcome) {
        case ScreenshotThumbnail::Outcome::Made:
            // Pixmaps belong to the GUI thread.
            m_thumbnailCache->add(path, QIcon(QPixmap::fromImage(result.image)));
            thumbnailReady(path);
            return;
        case ScreenshotThumbnail::Outcome::Unreadable:
            thumbnailFailed(path);
            qDebug() << "Error loading screenshot (perhaps too large?):" << path;
            return;
        case ScreenshotThumbnail::Outcome::NotAScreenshot:
            thumbnailFailed(path);
            return;
    }
}

void FilterModel::thumbnailReady(const QString& path)
{
    jobEnded(path);
    emitRowChanged(path);
}

void FilterModel::thumbnailFailed(const QString& path)
{
    m_failedPaths.insert(path);
    jobEnded(path);
}

void FilterModel::jobEnded(const QString& path)
{
    m_pendingPaths.remove(path);
    // The file changed while its job ran, so the job may have read the old contents.
    if (m_rerunPaths.remove(path)) {
        m_failedPaths.remove(path);
        thumbnailImage(path);
    }
}

QModelIndex FilterModel::sourceIndexOf(const QString& path) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    return files ? files->index(path) : QModelIndex();
}

void FilterModel::emitRowChanged(const QString& path)
{
    const QModelIndex sourceIndex = sourceIndexOf(path);
    if (!sourceIndex.isValid())
        return;
    const QModelIndex proxyIndex = mapFromSource(sourceIndex);
    emit dataChanged(proxyIndex, proxyIndex, {Qt::DecorationRole});
}

void FilterModel::fileChanged(const QString& path)
{
    // A file never shown gets its thumbnail when it is.
    if (!m_madeFor.contains(path))
        return;
    m_thumbnailCache->setStale(path);
    if (const QModelIndex sourceIndex = sourceIndexOf(path); sourceIndex.isValid())
        m_madeFor.insert(path, stampOf(sourceIndex));
    if (m_pendingPaths.contains(path)) {
        m_rerunPaths.insert(path);
        return;
    }
    m_failedPaths.remove(path);
    thumbnailImage(path);
}
