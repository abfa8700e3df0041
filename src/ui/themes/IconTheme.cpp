/*
 * Reads what is needed to list an icon theme: its display name, one sample icon and that icon's
 * mean colour. The theme's folder may be on disk or in the resources, as everything is addressed
 * relative to one path. The name and the icon are read by separate calls, so a theme whose index
 * is refused need not have its picture decoded.
 */
#include "IconTheme.h"

#include <QFile>
#include <QSettings>

#include "filesystem/ImageFile.h"
#include "util/MainThreadCheck.h"

namespace {
// Weighting by alpha keeps clear pixels from pulling the mean towards black: an opaque red and a
// half-clear blue pixel give red 1/1.5 and blue 0.5/1.5. A null image has no pixels, so its weight
// stays 0.
QColor meanColour(const QImage& image)
{
    const QImage icon = image.convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            const double alpha = pixel.alphaF();
            red += pixel.redF() * alpha;
            green += pixel.greenF() * alpha;
            blue += pixel.blueF() * alpha;
            weight += alpha;
        }
    }
    if (weight <= 0)
        return QColor();
    return QColor::fromRgbF(float(red / weight), float(green / weight), float(blue / weight));
}
}  // namespace

IconTheme::IconTheme(const QString& id, const QString& path) : m_id(id), m_path(path) {}

bool IconTheme::load()
{
    MainThreadCheck::warnIfMain("reading an icon theme's index");
    const QString indexPath = m_path + "/index.theme";
    if (!QFile::exists(indexPath))
        return false;
    QSettings index(indexPath, QSettings::IniFormat);
    index.beginGroup("Icon Theme");
    const QVariant name = index.value("Name");
    index.endGroup();
    // An index without a Name entry is refused, and m_name stays as it was.
    if (!name.isValid())
        return false;
    m_name = name.toString();
    return true;
}

void IconTheme::readSettingsIcon()
{
    // Without a suffix the reader tries each picture format it knows: svg, png and the others.
    m_settingsIcon = FS::readImageFile(m_path + "/scalable/settings", QSize(24, 24));
    m_settingsIconColour = meanColour(m_settingsIcon);
}
