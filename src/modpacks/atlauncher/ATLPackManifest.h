#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The version manifest (Configs.json) of one ATLauncher pack version.
namespace ATLauncher {

enum class DownloadType : qint32 { Server, Browser, Direct, Unknown };

enum class ModType : qint32 {
    Root,
    Forge,
    Jar,
    Mods,
    Flan,
    Dependency,
    Ic2Lib,
    DenLib,
    Coremods,
    MCPC,
    Plugins,
    Extract,
    Decomp,
    TexturePack,
    ResourcePack,
    ShaderPack,
    TexturePackExtract,
    ResourcePackExtract,
    Millenaire,
    Unknown
};

// Exact, case-sensitive; anything else is Unknown.
DownloadType parseDownloadType(const QString& text);
ModType parseModType(const QString& text);

struct VersionMainClass
{
    QString mainClass;
    // A mod the main class needs; without it in the manifest the main class is dropped.
    QString depends;
};

struct VersionExtraArguments
{
    QString arguments;
    QString depends;
};

struct VersionLoader
{
    QString type;
    bool latest = false;
    bool recommended = false;
    bool choose = false;
    QString version;
};

struct VersionLibrary
{
    QString url;
    QString file;
    QString server;
    QString md5;
    DownloadType download = DownloadType::Unknown;
    QString downloadRaw;
};

struct VersionMod
{
    QString name;
    QString version;
    QString url;
    QString file;
    QString md5;
    DownloadType download = DownloadType::Unknown;
    QString downloadRaw;
    ModType type = ModType::Unknown;
    QString typeRaw;
    // Read only when the manifest has "extractTo".
    ModType extractTo = ModType::Unknown;
    QString extractToRaw;
    QString extractFolder;
    // Read only when the manifest has "decompType".
    ModType decompType = ModType::Unknown;
    QString decompTypeRaw;
    QString decompFile;
    QString description;
    bool optional = false;
    bool recommended = false;
    bool selected = false;
    bool hidden = false;
    bool library = false;
    QString group;
    QStringList depends;
    QString colour;
    QString warning;
    bool client = false;
    bool effectivelyHidden = false;
};

struct VersionConfigs
{
    qint32 filesize = 0;
    QString sha1;
};

struct VersionMessages
{
    QString install;
    QString update;
};

// A keep or delete rule; the texts use "%s%" as the path separator.
struct VersionKeep
{
    QString base;
    QString target;
};

struct VersionKeeps
{
    QList<VersionKeep> files;
    QList<VersionKeep> folders;
};

struct VersionDelete
{
    QString base;
    QString target;
};

struct VersionDeletes
{
    QList<VersionDelete> files;
    QList<VersionDelete> folders;
};

struct PackVersion
{
    QString version;
    QString minecraft;
    bool noConfigs = false;
    VersionMainClass mainClass;
    VersionExtraArguments extraArguments;
    VersionLoader loader;
    QList<VersionLibrary> libraries;
    QList<VersionMod> mods;
    VersionConfigs configs;
    QMap<QString, QString> colours;
    QMap<QString, QString> warnings;
    VersionMessages messages;
    VersionKeeps keeps;
    VersionDeletes deletes;
};

// Fills `version` from the manifest's root object; throws Json::JsonException at the first violation.
void loadVersion(PackVersion& version, QJsonObject& object);

}  // namespace ATLauncher
