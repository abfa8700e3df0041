#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The ATLauncher pack index and the API's answer for a share code of optional mods.
namespace ATLauncher {

enum class PackType : qint32 { Public, Private };

struct IndexedVersion
{
    QString version;
    QString minecraft;
};

struct IndexedPack
{
    qint32 id = 0;
    qint32 position = 0;
    QString name;
    PackType type = PackType::Public;
    QList<IndexedVersion> versions;
    bool system = false;
    QString description;
    // File name of the pack's logo on the platform.
    QString safeName;
};

struct ShareCodeMod
{
    bool selected = false;
    QString name;
};

struct ShareCodeMods
{
    QList<ShareCodeMod> optional;
};

struct ShareCodeData
{
    QString pack;
    QString version;
    ShareCodeMods mods;
};

struct ShareCodeResponse
{
    bool error = false;
    qint32 code = 0;
    QString message;
    ShareCodeData data;
};

// Both throw Json::JsonException at the first violation.
void loadIndexedPack(IndexedPack& pack, QJsonObject& object);
void loadShareCodeResponse(ShareCodeResponse& response, QJsonObject& object);

}  // namespace ATLauncher

Q_DECLARE_METATYPE(ATLauncher::IndexedPack)
