#pragma once

#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

#include "versionmodel/ModLoaderType.h"

// What the launcher reads of the FTB App's files: where it keeps its instances, one instance folder as a
// record, and its logo container. Nothing here writes the FTB App's files or throws to its callers;
// problems go to the log and give empty results.
namespace FTBImportAPP {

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
    QIcon icon;
};

// ".ftba" in the home folder; not checked to exist.
QString getFTBRoot();
// The FTB App's configured instance folder ("instanceLocation" of its settings), or empty.
QString getDynamicPath();
// The instance in `path`, or an empty record when the folder holds no readable "instance.json".
Modpack parseDirectory(const QString& path);
// The loader from the older "version.json"; writes both outputs only when it finds one.
void legacyInstanceParsing(const QString& path,
                           std::optional<ModPlatform::ModLoaderType>& loaderType,
                           QString& loaderVersion);
// The FTB App's logo file: one type byte, then the image. A null icon when it cannot be read.
QIcon loadFTBIcon(const QString& path);
// Writes the icon to a new PNG file in the temporary folder that the caller then owns; empty on failure.
QString saveIconToTempFile(const QIcon& icon);

}  // namespace FTBImportAPP

Q_DECLARE_METATYPE(FTBImportAPP::Modpack)
