/*
 * Presents a file system model with the ".png" ending hidden and thumbnails as decoration. Asking
 * data() for a picture that is not cached starts a pool job and answers with a placeholder; the
 * finished job fills the cache and dataChanged makes the views ask again. Three path sets steer
 * this: pending paths have a job under way, failed ones are not retried until their file changes,
 * and rerun ones changed while their job ran.
 */
#include "FilterModel.h"

#include <QDebug>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPixmap>
#include <QRegularExpression>

#include "tasks/PoolWork.h"
#include "ui/pages/instance/ScreenshotThumbnail.h"

namespace {
const QRegularExpression& screenshotPngSuffix()
{
    // Anchored at the end, so "a.png.png" shows as "a.png". Being static, the expression is built
    // once rather than for each name.
    static const QRegularExpression suffix("\\.png$");
    return suffix;
}
}  // namespace

FilterModel::FilterModel(QObject* parent)
    : QIdentityProxyModel(parent), m_thumbnailCache(std::make_shared<RWStorage<QString, QIcon>>())
{
    m_thumbnailPool.setMaxThreadCount(4);
    // Shares the cache with the thumbnails under a key that is no absolute path, so no file can
    // clash with it.
    m_thumbnailCache->add("placeholder", QIcon::fromTheme("screenshot-placeholder"));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FilterModel::fileChanged);
}

FilterModel::~FilterModel()
{
    // Drops the jobs not yet started, which leaves only the running ones to wait for. The limit of
    // 500 ms serves the log message; the second wait has no limit.
    m_thumbnailPool.clear();
    if (!m_thumbnailPool.waitForDone(500))
        qDebug() << "Thumbnail pool took longer than 500ms to finish";
    m_thumbnailPool.waitForDone();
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
        // Scheduling and watching change only caching state, not what the model answers.
        auto* self = const_cast<FilterModel*>(this);
        // A file is watched from the first time its picture is asked for.
        if (!m_watchedPaths.contains(path)) {
            self->m_watcher.addPath(path);
            self->m_watchedPaths.insert(path);
        }
        QIcon icon;
        if (m_thumbnailCache->get(path, icon))
            return icon;
        // Views ask again at every repaint, so without this check an unreadable file would be
        // loaded over and over.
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
    // Puts back the ending that data() hides: a file shown as "a" and edited to "b" becomes
    // "b.png".
    return sourceModel()->setData(mapToSource(index), value.toString() + ".png", Qt::EditRole);
}

void FilterModel::thumbnailImage(const QString& path)
{
    // One job per path at a time, however often data() asks meanwhile.
    if (m_pendingPaths.contains(path))
        return;
    m_pendingPaths.insert(path);
    // The destructor waits for the pool, so the model outlives every job it started.
    runOnPool(
        &m_thumbnailPool, this, [path] { return ScreenshotThumbnail::make(path); },
        [this, path](const ScreenshotThumbnail::Result& result) { thumbnailMade(path, result); });
}

void FilterModel::thumbnailMade(const QString& path, const ScreenshotThumbnail::Result& result)
{
    switch (result.outcome) {
        case ScreenshotThumbnail::Outcome::Made:
            // Pixmaps belong to the GUI thread.
            m_thumbnailCache->add(path, QIcon(QPixmap::fromImage(result.image)));
            // Comes after the cache is filled, since views react to the change by calling data(),
            // which looks there.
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
    // Marked before jobEnded(), which takes the mark off again when the file has to be read once
    // more.
    m_failedPaths.insert(path);
    jobEnded(path);
}

void FilterModel::jobEnded(const QString& path)
{
    // Has to come first, or thumbnailImage() below would take the path for pending and return.
    // Several changes during one job lead to a single rerun.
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
    // The index is invalid when the model does not know the path, for instance after a deletion.
    const QModelIndex sourceIndex = source->index(path);
    if (!sourceIndex.isValid())
        return;
    const QModelIndex proxyIndex = mapFromSource(sourceIndex);
    emit dataChanged(proxyIndex, proxyIndex, {Qt::DecorationRole});
}

void FilterModel::fileChanged(const QString& path)
{
    m_thumbnailCache->setStale(path);
    // Programs often save by replacing the file, which ends the watch on the old one. Removing and
    // adding the path follows the new file.
    m_watcher.removePath(path);
    if (!QFileInfo::exists(path))
        return;
    m_watcher.addPath(path);
    if (m_pendingPaths.contains(path)) {
        // The running job is left to finish; jobEnded() then starts the next one.
        m_rerunPaths.insert(path);
        return;
    }
    m_failedPaths.remove(path);
    thumbnailImage(path);
}
