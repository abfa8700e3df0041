#pragma once

#include <QImage>
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>

#include "versionmodel/ModLoaderType.h"

// What the launcher reads of the FTB App's files: where it keeps its instances, one instance folder as a
// record, and its logo container. Nothing here writes the FTB App's files or throws to its callers;
// problems go to the log and give empty results.
namespace FTBImportAPP {

// The instance pictures are decoded to fit this: the largest an instance icon is drawn at, since the picture
// becomes the imported instance's icon.
inline constexpr QSize iconBound(128, 128);

// One FTB App instance; an empty `path` stands for none.
struct Modpack
{
    // The folder as it was given to parseDirectory.
    QString path;
    QString uuid;
    int id = 0;
    int versionId = 0;
    QString name;
    QString version;
    QString mcVersion;
    // Milliseconds; 64 bits, since 32 would end after less than 25 days of play.
    qint64 totalPlayTime = 0;
    // Invalid when the instance names none.
    QVariant jvmArgs;
    std::optional<ModPlatform::ModLoaderType> loaderType;
    QString loaderVersion;
    // "folder.jpg", else the FTB App's logo, fitting iconBound; null when neither is readable.
    QImage icon;
};

// ".ftba" in the home folder; not checked to exist.
QString getFTBRoot();
// The FTB App's configured instance folder ("instanceLocation" of its settings), or empty. On the pool.
QString getDynamicPath();
// The instance in `path`, or an empty record when the folder holds no readable "instance.json". On the pool.
Modpack parseDirectory(const QString& path);
// The loader from the older "version.json"; writes both outputs only when it finds one.
void legacyInstanceParsing(const QString& path,
                           std::optional<ModPlatform::ModLoaderType>& loaderType,
                           QString& loaderVersion);
// The FTB App's logo file: one type byte, then the image, fitting `bound`. Null when it cannot be read. On
// the pool.
QImage loadFTBIcon(const QString& path, QSize bound = iconBound);

}  // namespace FTBImportAPP

Q_DECLARE_METATYPE(FTBImportAPP::Modpack)
