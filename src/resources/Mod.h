#pragma once

#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QPixmapCache>

#include "resources/ModDetails.h"
#include "resources/Resource.h"

// The resource of one entry of a mod folder: what its descriptor files say, the values the mod columns show, its
// icon in the shared pixmap cache (loaded from the mod on demand and again after an eviction) and the two
// dependency counts the folder model computes.
class Mod : public Resource
{
    Q_OBJECT
public:
    using Ptr = shared_qobject_ptr<Mod>;

    explicit Mod(const QFileInfo& file);

    const ModDetails& details() const { return m_details; }
    void setDetails(const ModDetails& details) { m_details = details; }
    void finishResolvingWithDetails(ModDetails&& details);

    QString mod_id() const;
    QString name() const override;
    QString version() const { return m_details.version; }
    QString description() const { return m_details.description; }
    QStringList authors() const { return m_details.authors; }
    QString issueTracker() const { return m_details.issueTracker; }
    const QList<ModLicense>& licenses() const { return m_details.licenses; }
    QStringList dependencies() const { return m_details.dependencies; }
    QString homepage() const override;
    bool valid() const override { return !m_details.mod_id.isEmpty(); }
    bool unreadable() const { return m_details.unreadable; }

    // From the metadata; "both", "" and "unknown" without it.
    QString side() const;
    QString mcVersions() const;
    QString loaders() const;
    QString releaseType() const;

    int requiresCount() const { return m_requiresCount; }
    void setRequiresCount(int count) { m_requiresCount = count; }
    int requiredByCount() const { return m_requiredByCount; }
    void setRequiredByCount(int count) { m_requiredByCount = count; }

    int compare(const Resource& other, SortType type) const override;
    bool applyFilter(const QRegularExpression& filter) const override;

    // Scaled to 64 x 64 and cached; the cached pixmap. Only on the GUI thread or with it free to run the cache.
    QPixmap setIcon(const QImage& image) const;
    // The cached icon, loaded from the mod when it was never tried or has been evicted; null without one. An empty
    // size gives it unscaled.
    QPixmap icon(QSize size, Qt::AspectRatioMode mode = Qt::KeepAspectRatio) const;

private:
    ModDetails m_details;
    mutable QMutex m_iconLock;
    mutable QPixmapCache::Key m_iconKey;
    mutable bool m_iconEverCached = false;
    mutable bool m_iconReadAttempted = false;
    int m_requiredByCount = 0;
    int m_requiresCount = 0;
};
