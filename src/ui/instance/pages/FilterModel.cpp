#include "FilterModel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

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
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FilterModel::fileChanged);
}

FilterModel::~FilterModel() = default;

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
        // Scheduling and watching change only caching state, not what the model answers.
        auto* self = const_cast<FilterModel*>(this);
        if (!m_watchedPaths.contains(path)) {
            self->m_watcher.addPath(path);
            self->m_watchedPaths.insert(path);
        }
        QIcon icon;
        if (m_thumbnailCache->get(path, icon))
            return icon;
        if (!m_failedPaths.contains(path))
            self->thumbnailImage(path);
        return m_thumbnailCache->get("placeholder");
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
            QThreadPool::globalInstance(), QCoreApplication::instance(),
            [path] { return ScreenshotThumbnail::make(path); },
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
    if (m_rerunPaths.remove(path) && QFileInfo::exists(path)) {
        m_failedPaths.remove(path);
        thumbnailImage(path);
    }
}

void FilterModel::emitRowChanged(const QString& path)
{
    auto* source = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!source)
        return;
    const QModelIndex sourceIndex = source->index(path);
    if (!sourceIndex.isValid())
        return;
    const QModelIndex proxyIndex = mapFromSource(sourceIndex);
    emit dataChanged(proxyIndex, proxyIndex, {Qt::DecorationRole});
}

void FilterModel::fileChanged(const QString& path)
{
    m_thumbnailCache->setStale(path);
    m_watcher.removePath(path);
    if (!QFileInfo::exists(path))
        return;
    m_watcher.addPath(path);
    if (m_pendingPaths.contains(path)) {
        m_rerunPaths.insert(path);
        return;
    }
    m_failedPaths.remove(path);
    thumbnailImage(path);
}
