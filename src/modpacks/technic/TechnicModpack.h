#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace Technic {

// One Technic pack: what a search answer says of it, completed by the pack's metadata and Solder builds.
struct Modpack
{
    QString slug;
    QString name;
    // The logo's address, or "null" when the pack has none.
    QString logoUrl;
    // The logo's file name in the cache: the slug and the logo's suffix; "null" without a logo.
    QString logoName;

    // A default record holds no pack.
    bool unfilled = true;

    // The archive address, or the Solder API address of the pack's Solder server.
    QString url;
    bool isSolder = false;
    QString minecraftVersion;

    bool metadataReady = false;
    QString platformUrl;
    QString author;
    // HTML.
    QString description;
    QString currentVersion;

    bool versionsReady = false;
    QString recommended;
    QStringList versions;
};

}  // namespace Technic

Q_DECLARE_METATYPE(Technic::Modpack)
