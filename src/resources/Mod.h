#pragma once

#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <functional>

#include "resources/ModDetails.h"
#include "resources/Resource.h"

// The resource of one entry of a mod folder: what its descriptor files say, the values the mod columns show, its
// icon in the shared pixmap cache (read on the pool when first wanted and again after an eviction) and the two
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

    // The icon calls run on the GUI thread, as the cache does. setIcon takes what a read of the icon found:
    // scaled to 64 x 64 and cached, the cached pixmap; a null image: none.
    QPixmap setIcon(const QImage& image) const;
    // The cached icon, null until a read of it has been taken; one the cache dropped is wanted again. An empty
    // size gives it unscaled. It never reads the mod.
    QPixmap icon(QSize size, Qt::AspectRatioMode mode = Qt::KeepAspectRatio) const;
    // The read of the icon while one is wanted (the details name an icon not read since, or the cache dropped
    // it); empty otherwise. It runs on the pool with copies of the mod's file and details.
    std::function<QImage()> iconRead() const;

private:
    ModDetails m_details;
    mutable QPixmapCache::Key m_iconKey;
    mutable bool m_iconCached = false;
    mutable bool m_iconWanted = true;
    // The last scaled form asked for: the list asks for one size at every paint.
    mutable QPixmap m_scaledIcon;
    mutable QSize m_scaledIconSize;
    mutable Qt::AspectRatioMode m_scaledIconMode = Qt::KeepAspectRatio;
    int m_requiredByCount = 0;
    int m_requiresCount = 0;
};
