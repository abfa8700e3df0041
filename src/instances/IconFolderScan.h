#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The size and modification time of an icon file, by which a later look sees that it changed.
struct IconFileFacts
{
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const IconFileFacts&) const = default;
};

struct ScannedIconFile
{
    QString path;
    IconFileFacts facts;
    // False when the facts match what was known: the file was not read again.
    bool read = false;
    // Null when the file was read but gave no image.
    QImage image;
};

// What one look at the icons folder found: every folder of its tree and every file, links left out.
struct IconFolderScan
{
    QString folder;
    bool found = false;
    QStringList folders;
    QList<ScannedIconFile> files;
};

namespace IconScan {
// Larger files are not taken as icons.
constexpr qint64 maxIconFileBytes = 16 * 1024 * 1024;

// Decodes an icon file of at most maxIconFileBytes, without following a link; null when it gives no image.
// Disk work, for the pool.
QImage readIconFile(const QString& path);
// Decodes an icon from bytes already read, at most 256 px a side and premultiplied; null when they give no image
// or one too large to draw.
QImage decodeIcon(const QByteArray& data);
// Makes `folder` when missing and reads its tree, decoding the files whose facts differ from `known`. Disk
// work, for the pool.
IconFolderScan scanFolder(const QString& folder, const QHash<QString, IconFileFacts>& known);
}  // namespace IconScan
