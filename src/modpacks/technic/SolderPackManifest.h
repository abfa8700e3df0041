#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What a Solder server says about a pack and about one of its builds.
namespace TechnicSolder {

struct Pack
{
    QString recommended;
    QString latest;
    QStringList builds;
};

struct PackBuildMod
{
    QString name;
    QString version;
    QString md5;
    QString url;
};

struct PackBuild
{
    QString minecraft;
    // In the order the archives are extracted.
    QList<PackBuildMod> mods;
};

// Both throw Json::JsonException naming the key when a required key is missing or of the wrong type.
void loadPack(Pack& pack, QJsonObject& obj);
void loadPackBuild(PackBuild& packBuild, QJsonObject& obj);

}  // namespace TechnicSolder
