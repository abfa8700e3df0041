#include "SkinModel.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileOperations.h"
#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

namespace {
struct Face
{
    QPoint position;
    QPoint offset;
    QSize size;
};

// Rebuilds the left leg and arm of the old single-layer layout from the right ones, face by face.
const Face faces[] = {
    {{4, 16}, {16, 32}, {4, 4}},   {{8, 16}, {16, 32}, {4, 4}},    {{0, 20}, {24, 32}, {4, 12}},
    {{4, 20}, {16, 32}, {4, 12}},  {{8, 20}, {8, 32}, {4, 12}},    {{12, 20}, {16, 32}, {4, 12}},
    {{44, 16}, {-8, 32}, {4, 4}},  {{48, 16}, {-8, 32}, {4, 4}},   {{40, 20}, {0, 32}, {4, 12}},
    {{44, 20}, {-8, 32}, {4, 12}}, {{48, 20}, {-16, 32}, {4, 12}}, {{52, 20}, {-8, 32}, {4, 12}},
};

void setAlpha(QImage& image, const QRect& area, int alpha)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
}

bool allAlphaAtLeast(const QImage& image, const QRect& area, int alpha)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(line[x]) < alpha)
                return false;
    }
    return true;
}

QImage improveSkin(const QImage& old)
{
    QImage image(64, 64, old.format());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, old);
    for (const Face& face : faces) {
        const QImage piece = old.copy(QRect(face.position, face.size)).mirrored(true, false);
        painter.drawImage(face.position + face.offset, piece);
    }
    painter.end();
    const QRect hat(32, 0, 32, 32);
    if (allAlphaAtLeast(image, hat, 128))
        setAlpha(image, hat, 0);
    return image;
}

struct PreviewPiece
{
    QRect classic;
    QPoint classicAt;
    QRect slim;
    QPoint slimAt;
};

constexpr PreviewPiece same(QRect rect, QPoint at)
{
    return {rect, at, rect, at};
}

// Base pieces each followed by their second layer: the front figure, then the back one.
const PreviewPiece previewPieces[] = {
    same({8, 8, 8, 8}, {4, 2}),
    same({40, 8, 8, 8}, {4, 2}),
    same({20, 20, 8, 12}, {4, 10}),
    same({20, 36, 8, 12}, {4, 10}),
    same({4, 20, 4, 12}, {4, 22}),
    same({4, 36, 4, 12}, {4, 22}),
    same({20, 52, 4, 12}, {8, 22}),
    same({4, 52, 4, 12}, {8, 22}),
    {{44, 20, 4, 12}, {0, 10}, {44, 20, 3, 12}, {1, 10}},
    {{44, 36, 4, 12}, {0, 10}, {44, 36, 3, 12}, {1, 10}},
    {{36, 52, 4, 12}, {12, 10}, {36, 52, 3, 12}, {12, 10}},
    {{52, 52, 4, 12}, {12, 10}, {52, 52, 3, 12}, {12, 10}},
    same({24, 8, 8, 8}, {24, 2}),
    same({56, 8, 8, 8}, {24, 2}),
    same({32, 20, 8, 12}, {24, 10}),
    same({32, 36, 8, 12}, {24, 10}),
    same({12, 20, 4, 12}, {24, 22}),
    same({12, 36, 4, 12}, {24, 22}),
    same({28, 52, 4, 12}, {28, 22}),
    same({12, 52, 4, 12}, {28, 22}),
    {{52, 20, 4, 12}, {20, 10}, {51, 20, 3, 12}, {21, 10}},
    {{52, 36, 4, 12}, {20, 10}, {51, 36, 3, 12}, {21, 10}},
    {{44, 52, 4, 12}, {32, 10}, {43, 52, 3, 12}, {32, 10}},
    {{60, 52, 4, 12}, {32, 10}, {59, 52, 3, 12}, {32, 10}},
};

// Source-over of one pixel, both without premultiplied alpha.
QRgb blend(QRgb source, QRgb target)
{
    const int sa = qAlpha(source);
    if (sa == 255)
        return source;
    if (sa == 0)
        return target;
    const int ta = qAlpha(target) * (255 - sa) / 255;
    const int alpha = sa + ta;
    const auto channel = [&](int s, int t) { return (s * sa + t * ta) / alpha; };
    return qRgba(channel(qRed(source), qRed(target)), channel(qGreen(source), qGreen(target)),
                 channel(qBlue(source), qBlue(target)), alpha);
}

// Draws a rectangle of the texture at a point of the preview; the parts outside the texture are transparent.
// A painter would do the same at many times the cost, which a library of hundreds of skins pays at each rebuild.
void drawPiece(QImage& preview, const QImage& texture, const QRect& rect, const QPoint& at)
{
    const QRect inside = rect.intersected(texture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const int ty = at.y() + y - rect.top();
        if (ty < 0 || ty >= preview.height())
            continue;
        auto* line = reinterpret_cast<QRgb*>(preview.scanLine(ty));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int tx = at.x() + x - rect.left();
            if (tx >= 0 && tx < preview.width())
                line[tx] = blend(texture.pixel(x, y), line[tx]);
        }
    }
}

QString recordString(const QJsonObject& record, const char* key)
{
    return record.value(QLatin1String(key)).toString();
}
}  // namespace

bool SkinModel::hasSkinSize(const QImage& image)
{
    return !image.isNull() && image.width() == 64 && (image.height() == 64 || image.height() == 32);
}

QImage SkinModel::processTexture(QImage image)
{
    if (!hasSkinSize(image))
        return image;
    // Every alpha step works on 32-bit ARGB pixels, whatever the file held.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.height() == 32)
        image = improveSkin(image);
    setAlpha(image, QRect(0, 0, 32, 16), 255);
    setAlpha(image, QRect(0, 16, 64, 16), 255);
    setAlpha(image, QRect(16, 48, 32, 16), 255);
    return image;
}

QImage SkinModel::loadTexture(const QString& path)
{
    MainThreadCheck::warnIfMain("decoding a skin");
    // The suffix names the format to try first; a file whose content says otherwise is read by its content.
    QImageReader reader(path);
    return processTexture(reader.read());
}

QImage SkinModel::makePreview(const QImage& texture, bool slim)
{
    QImage preview(36, 36, QImage::Format_ARGB32);
    preview.fill(Qt::transparent);
    if (texture.isNull())
        return preview;
    // Images of another format (an invalid skin kept as loaded) are read as 32-bit ARGB.
    const QImage source =
        texture.format() == QImage::Format_ARGB32 ? texture : texture.convertToFormat(QImage::Format_ARGB32);
    for (const PreviewPiece& piece : previewPieces)
        drawPiece(preview, source, slim ? piece.slim : piece.classic, slim ? piece.slimAt : piece.classicAt);
    return preview;
}

QImage SkinModel::textureOf(const QString& path, const Textures& decoded)
{
    const auto found = decoded.constFind(path);
    return found != decoded.cend() ? *found : loadTexture(path);
}

SkinModel::SkinModel(QString path, const Textures& decoded) : m_path(std::move(path))
{
    m_texture = textureOf(m_path, decoded);
    m_preview = makePreview(m_texture, false);
}

SkinModel::SkinModel(QDir dir, QJsonObject record, const Textures& decoded)
    : m_capeId(recordString(record, "capeId"))
    , m_model(recordString(record, "model") == "SLIM" ? SLIM : CLASSIC)
    , m_url(recordString(record, "url"))
{
    // A name that is not one plain file name never reaches the disk: the skin is then invalid, like one
    // without a name.
    const QString name = recordString(record, "name");
    m_path = dir.absoluteFilePath(FS::ConfinedPath::isOneName(name + ".png") ? name : QString()) + ".png";
    m_texture = textureOf(m_path, decoded);
    m_preview = makePreview(m_texture, m_model == SLIM);
}

QString SkinModel::name() const
{
    return QFileInfo(m_path).completeBaseName();
}

bool SkinModel::rename(QString newName)
{
    const QString oldPath = m_path;
    if (!setName(newName))
        return false;
    if (QFileInfo::exists(m_path) || !FS::move(oldPath, m_path)) {
        m_path = oldPath;
        return false;
    }
    return true;
}

bool SkinModel::setName(const QString& newName)
{
    // The name comes from the user: it stays a plain file name in the skin's own folder.
    if (newName.isEmpty() || !FS::ConfinedPath::isOneName(newName + ".png"))
        return false;
    m_path = FS::PathCombine(QFileInfo(m_path).absolutePath(), newName + ".png");
    return true;
}

QJsonObject SkinModel::toJSON() const
{
    return {{"name", name()}, {"capeId", m_capeId}, {"url", m_url}, {"model", getModelString()}};
}

QString SkinModel::getModelString() const
{
    return m_model == SLIM ? "SLIM" : "CLASSIC";
}

bool SkinModel::isValid() const
{
    return hasSkinSize(m_texture);
}

void SkinModel::setModel(Model model)
{
    m_model = model;
    m_preview = makePreview(m_texture, m_model == SLIM);
}
