#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The records of the FTB modpack API: a pack (with the summaries of its versions) and one version's
// manifest. Plain values; the readers fill them from parsed JSON.
namespace FTB {

struct Specs
{
    int id = 0;
    int minimum = 0;
    int recommended = 0;
};

struct Art
{
    int id = 0;
    QString url;
    // The list shows the images of type "square" as logos.
    QString type;
    int width = 0;
    int height = 0;
    bool compressed = false;
    QString sha1;
    int size = 0;
    qint64 updated = 0;
};

struct Author
{
    int id = 0;
    QString name;
    QString type;
    QString website;
    qint64 updated = 0;
};

struct Tag
{
    int id = 0;
    QString name;
};

struct VersionInfo
{
    int id = 0;
    QString name;
    QString type;
    qint64 updated = 0;
    Specs specs;
};

struct Modpack
{
    int id = 0;
    QString name;
    QString synopsis;
    QString description;
    QString type;
    bool featured = false;
    int installs = 0;
    int plays = 0;
    qint64 updated = 0;
    qint64 refreshed = 0;
    QList<Art> art;
    QList<Author> authors;
    QList<VersionInfo> versions;
    QList<Tag> tags;
    // The cache file name of the logo, made from the name; packs whose names reduce alike share it.
    QString logoName;
};

struct VersionTarget
{
    int id = 0;
    QString type;
    QString name;
    QString version;
    qint64 updated = 0;
};

struct VersionFile
{
    int id = 0;
    QString type;
    // Folder below the game folder.
    QString path;
    QString name;
    QString version;
    // Empty: the file is found through CurseForge by the ids below.
    QString url;
    QString sha1;
    int size = 0;
    bool clientonly = false;
    bool serveronly = false;
    bool optional = false;
    qint64 updated = 0;
    int curseforgeProjectId = 0;
    int curseforgeFileId = 0;
};

struct Version
{
    int id = 0;
    int parent = 0;
    QString name;
    QString type;
    int installs = 0;
    int plays = 0;
    qint64 updated = 0;
    qint64 refreshed = 0;
    Specs specs;
    QList<VersionTarget> targets;
    QList<VersionFile> files;
};

// Both append to the lists and overwrite the scalars of a fresh record. Throw Json::JsonException at the
// first required key that is missing or of the wrong type; what was read before stays in the record.
void loadModpack(Modpack& pack, QJsonObject& object);
void loadVersion(Version& version, QJsonObject& object);

// The logo file name of a pack name: its ASCII letters and digits, lower-cased, and ".png".
QString logoNameOf(const QString& packName);

}  // namespace FTB

Q_DECLARE_METATYPE(FTB::Modpack)
