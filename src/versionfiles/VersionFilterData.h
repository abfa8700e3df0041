#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

// A side library that the oldest loader releases expect in the instance's library folder.
struct FMLlib
{
    QString filename;
    // 40 lower-case hexadecimal digits.
    QString checksum;
};

// Fixed facts about old game versions, compiled in.
struct VersionFilterData
{
    VersionFilterData();

    // By exact game version text.
    QMap<QString, QList<FMLlib>> legacyFmlLibraries;
    // Core mods are offered only for game versions released strictly before this.
    QDateTime coreModCutoffDate;
};

extern const VersionFilterData g_VersionFilterData;
