#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace LegacyFTB {

// Which list a pack came from.
enum class PackType : qint32 { Public = 0, ThirdParty = 1, Private = 2 };

// One pack of a legacy FTB pack list, with the attributes of its "modpack" element.
struct Modpack
{
    QString name;
    QString description;
    QString author;
    // The installable versions, without empty entries.
    QStringList oldVersions;
    QString version;
    QString mcVersion;
    QString mods;
    QString logo;
    QString dir;
    QString url;
    // Empty entries were removed from oldVersions.
    bool repaired = false;
    // No version can be installed.
    bool broken = false;
    PackType type = PackType::Public;
    // The code a private list was fetched with; empty for the other lists.
    QString packCode;
};

using ModpackList = QList<Modpack>;

}  // namespace LegacyFTB

Q_DECLARE_METATYPE(LegacyFTB::Modpack)
Q_DECLARE_METATYPE(LegacyFTB::ModpackList)
