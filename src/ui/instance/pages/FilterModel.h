#pragma once

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QSet>
#include <QStringList>
#include <memory>

#include "platform/FolderWrites.h"
#include "ui/instance/pages/RWStorage.h"

namespace ScreenshotThumbnail {
struct Result;
}

// Shows screenshot files without their ".png" ending, renames them with the ending put back and serves a
// thumbnail for each file, made as an image on the pool, a few at a time, and turned into a pixmap here. Until a
// thumbnail exists the placeholder is shown; a file that changes on disk gets a new thumbnail while the old one stays
// in view. Changed files are seen through the folder's model and one watch on the folder, never a watch per file.
class FilterModel final : public QIdentityProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterModel)
public:
    explicit FilterModel(QObject* parent = nullptr);
    ~FilterModel() override;

    void setSourceModel(QAbstractItemModel* source) override;
    QVariant data(const QModelIndex& proxyIndex, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private slots:
    void thumbnailReady(const QString& path);
    void thumbnailFailed(const QString& path);
    void fileChanged(const QString& path);

private:
    // What the folder's model knows of a file: a thumbnail made for other values is out of date.
    struct Stamp
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOf(const QModelIndex& sourceIndex) const;
    QModelIndex sourceIndexOf(const QString& path) const;
    void sourceRowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void sourceRowsGoing(const QModelIndex& parent, int first, int last);
    // Schedules one job for the path unless one is already queued or running.
    void thumbnailImage(const QString& path);
    void startQueuedJobs();
    void thumbnailMade(const QString& path, const ScreenshotThumbnail::Result& result);
    void jobEnded(const QString& path);
    void emitRowChanged(const QString& path);

    std::shared_ptr<RWStorage<QString, QIcon>> m_thumbnailCache;
    QSet<QString> m_failedPaths;
    // The stamp each file had when its thumbnail was asked for.
    QHash<QString, Stamp> m_madeFor;
    // Paths with a job queued or running, and those whose file changed meanwhile.
    QSet<QString> m_pendingPaths;
    QSet<QString> m_rerunPaths;
    // Paths waiting for one of the few jobs that run at a time, so a folder of screenshots leaves the pool to
    // the rest of the launcher.
    QStringList m_queuedPaths;
    int m_runningJobs = 0;
    QList<QMetaObject::Connection> m_sourceConnections;
    // Files written over in place, which the folder's model does not see.
    Platform::FolderWrites m_writes;
};
