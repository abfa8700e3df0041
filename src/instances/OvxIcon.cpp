/*
 * Keeps one image per icon type and serves the one at currentType, which the replace overloads
 * raise and remove() sets again, while Unset makes icon() and getFilePath() return empty values.
 */
#include "OvxIcon.h"

QString OvxIcon::name() const
{
    return displayName.isEmpty() ? key : displayName;
}

bool OvxIcon::has(IconType t) const
{
    return t < ICONS_TOTAL && images[t].present();
}

QIcon OvxIcon::icon() const
{
    if (currentType == Unset)
        return {};
    const OvxImage& image = images[currentType];
    if (!image.icon.isNull())
        return image.icon;
    return QIcon::fromTheme(image.themeName);
}

void OvxIcon::replace(IconType t, const QIcon& icon, const QString& path)
{
    if (t >= ICONS_TOTAL)
        return;
    images[t].icon = icon;
    images[t].filePath = path;
    images[t].themeName.clear();
    // The current type only moves up here: with type 2 current, filling type 1 stores its image
    // but icon() still returns type 2.
    if (currentType == Unset || currentType < t)
        currentType = t;
}

void OvxIcon::replace(IconType t, const QString& themeName)
{
    if (t >= ICONS_TOTAL)
        return;
    // icon() prefers a non-null icon, so an old one left here would hide the theme name.
    images[t].icon = QIcon();
    images[t].filePath.clear();
    images[t].themeName = themeName;
    if (currentType == Unset || currentType < t)
        currentType = t;
}

void OvxIcon::remove(IconType t)
{
    if (t >= ICONS_TOTAL)
        return;
    images[t].filePath.clear();
    images[t].icon = QIcon();
    for (int slot = int(t); slot >= 0; --slot) {
        if (images[slot].present()) {
            currentType = IconType(slot);
            return;
        }
    }
    currentType = Unset;
}

QString OvxIcon::getFilePath() const
{
    if (currentType == Unset)
        return {};
    // Empty for an image set by theme name.
    return images[currentType].filePath;
}
