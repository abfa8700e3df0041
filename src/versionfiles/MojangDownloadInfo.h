#pragma once

#include <QMap>
#include <QString>
#include <memory>

// One file the game vendor describes: where it is, its SHA-1 and size.
struct MojangDownloadInfo
{
    using Ptr = std::shared_ptr<MojangDownloadInfo>;

    // Null unless the version file gave one.
    QString path;
    QString url;
    QString sha1;
    int size = 0;
};

// The asset index a version uses. A record made from a bare id is not "known": its address is derived
// from the id and nothing else about it is.
struct MojangAssetIndexInfo : public MojangDownloadInfo
{
    using Ptr = std::shared_ptr<MojangAssetIndexInfo>;

    MojangAssetIndexInfo() = default;
    explicit MojangAssetIndexInfo(const QString& id);

    int totalSize = 0;
    QString id;
    bool known = true;
};

// A library's main file and its native packages, by classifier.
struct MojangLibraryDownloadInfo
{
    using Ptr = std::shared_ptr<MojangLibraryDownloadInfo>;

    MojangDownloadInfo::Ptr artifact;
    QMap<QString, MojangDownloadInfo::Ptr> classifiers;
};
