/*
 * Combines a mod's parsed details, the metadata held by the base resource and an icon kept in the
 * pixmap cache. Getters fall back from one source to another when a value is empty. The icon
 * follows a cycle: iconRead gives a reader while the wanted flag is up, setIcon stores the outcome
 * and lowers the flag, and icon serves the pixmap or raises the flag again once the cache has
 * dropped it.
 */
#include "Mod.h"

#include <QDebug>

#include "resources/ModUtils.h"
#include "resources/PixmapCache.h"
#include "util/Version.h"

Mod::Mod(const QFileInfo& file) : Resource(file)
{
    // The suffix is the part after the last dot, so "a.jar.disabled" starts disabled and "a.jar"
    // enabled.
    m_enabled = file.suffix() != "disabled";
}

void Mod::finishResolvingWithDetails(ModDetails&& details)
{
    m_isResolving = false;
    m_isResolved = true;
    m_details = std::move(details);
    // New details that name an icon ask for a read even if an earlier one was taken.
    if (!m_details.iconFile.isEmpty())
        m_iconWanted = true;
}

QString Mod::mod_id() const
{
    // The fallback gives a mod without an id a key for the dependency maps, while valid() still
    // tests the raw field.
    return m_details.mod_id.isEmpty() ? Resource::name() : m_details.mod_id;
}

QString Mod::name() const
{
    return m_details.name.isEmpty() ? Resource::name() : m_details.name;
}

QString Mod::homepage() const
{
    // Here the metadata side wins and the descriptor is the fallback, the reverse of name().
    const QString fromMetadata = Resource::homepage();
    return fromMetadata.isEmpty() ? m_details.homepage : fromMetadata;
}

QString Mod::side() const
{
    return m_metadata ? ModPlatform::SideUtils::toString(m_metadata->side) : QString("both");
}

QString Mod::mcVersions() const
{
    return m_metadata ? m_metadata->mcVersions.join(", ") : QString();
}

QString Mod::loaders() const
{
    if (!m_metadata)
        return {};
    QStringList names;
    for (const ModPlatform::ModLoaderType loader : ModPlatform::modLoaderTypesToList(m_metadata->loaders))
        names << ModPlatform::getModLoaderAsString(loader);
    return names.join(", ");
}

QString Mod::releaseType() const
{
    return m_metadata ? m_metadata->releaseType.toString() : QString("unknown");
}

int Mod::compare(const Resource& other, SortType type) const
{
    const auto* mod = qobject_cast<const Mod*>(&other);
    if (!mod)
        return Resource::compare(other, type);
    switch (type) {
        case SortType::VERSION: {
            const auto order = Version(version()) <=> Version(mod->version());
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        case SortType::SIDE:
            return QString::compare(side(), mod->side(), Qt::CaseInsensitive);
        case SortType::GAME_VERSIONS:
            return QString::compare(mcVersions(), mod->mcVersions(), Qt::CaseInsensitive);
        case SortType::LOADERS:
            return QString::compare(loaders(), mod->loaders(), Qt::CaseInsensitive);
        case SortType::RELEASE_TYPE:
            return QString::compare(releaseType(), mod->releaseType(), Qt::CaseInsensitive);
        case SortType::REQUIRES:
            return threeWay(requiresCount(), mod->requiresCount());
        case SortType::REQUIRED_BY:
            return threeWay(requiredByCount(), mod->requiredByCount());
        default:
            return Resource::compare(other, type);
    }
}

bool Mod::applyFilter(const QRegularExpression& filter) const
{
    if (filter.match(m_details.description).hasMatch())
        return true;
    for (const QString& author : m_details.authors) {
        if (filter.match(author).hasMatch())
            return true;
    }
    return Resource::applyFilter(filter);
}

QPixmap Mod::setIcon(const QImage& image) const
{
    // Lowered before the null check, so a read that found no image is not asked for again.
    m_iconWanted = false;
    if (m_iconKey.isValid())
        PixmapCache::remove(m_iconKey);
    m_iconKey = QPixmapCache::Key();
    m_iconCached = false;
    m_scaledIcon = QPixmap();
    if (image.isNull())
        return {};
    // Expanding brings the shorter side to 64: a 32 x 16 image becomes 128 x 64.
    const QPixmap pixmap =
        QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    m_iconKey = PixmapCache::insert(pixmap);
    m_iconCached = m_iconKey.isValid();
    return pixmap;
}

QPixmap Mod::icon(QSize size, Qt::AspectRatioMode mode) const
{
    QPixmap cached;
    if (PixmapCache::find(m_iconKey, &cached)) {
        if (size.isEmpty())
            return cached;
        // Scales again only when the size or mode differs from the last request, or when setIcon
        // or an eviction has cleared the scaled copy.
        if (m_scaledIcon.isNull() || m_scaledIconSize != size || m_scaledIconMode != mode) {
            m_scaledIcon = cached.scaled(size, mode, Qt::SmoothTransformation);
            m_scaledIconSize = size;
            m_scaledIconMode = mode;
        }
        return m_scaledIcon;
    }
    m_scaledIcon = QPixmap();
    // The cache's eviction also invalidates the key, so the flag tells a dropped icon from none.
    if (m_iconCached) {
        qDebug() << "Mod" << name() << "Had it's icon evicted from the cache. reloading...";
        PixmapCache::markCacheMissByEviciton();
        // Lowering this flag counts and logs an eviction once, however often the row is painted
        // before the new read arrives.
        m_iconCached = false;
        m_iconWanted = true;
    }
    return {};
}

std::function<QImage()> Mod::iconRead() const
{
    if (!m_iconWanted || m_details.iconFile.isEmpty())
        return {};
    // The lambda captures values and not this, so it can run after the mod is gone.
    return [path = fileinfo().filePath(), type = type(), iconFile = m_details.iconFile] {
        return ModUtils::readIcon(path, type, iconFile);
    };
}
