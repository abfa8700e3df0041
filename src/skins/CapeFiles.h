#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include "accounts/AccountData.h"

// The account's capes kept as PNG files in the skins folder's "capes" folder, one per cape id. Reading and
// writing them is disk work for the pool.
namespace CapeFiles {
// The file of a cape id; ids come from the services, so the files get plain names.
QString path(const QString& capesFolder, const QString& id);

struct Read
{
    // Decoded by id.
    QHash<QString, QImage> images;
    // Capes with neither data nor a file: the web address each is fetched from, by id.
    QMap<QString, QUrl> toDownload;
};
// Makes the folder, keeps each cape the services sent with data as a file (never replacing one), and decodes
// the others' files.
Read read(const QString& capesFolder, const QMap<QString, Cape>& capes);
// Decodes the files of these ids that are there and are images.
QHash<QString, QImage> decode(const QString& capesFolder, const QStringList& ids);
}  // namespace CapeFiles
