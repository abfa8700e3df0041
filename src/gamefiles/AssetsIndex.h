#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QUrl>

#include "net/NetJob.h"
#include "net/NetRequest.h"
#include "platform/FileFacts.h"

// One content-addressed object of an asset index, stored once under its SHA-1.
struct AssetObject
{
    // 40 hex digits once the index has been read.
    QString hash;
    // Bytes; negative when the index gave none, and then any size counts as present.
    qint64 size = -1;

    // "<first two characters>/<hash>"
    QString getRelPath() const;
    // "assets/objects/<first two characters>/<hash>", relative to the data folder.
    QString getLocalPath() const;
    // The base followed directly by the relative path; no separator is added.
    QUrl getUrl(const QString& objectBaseUrl) const;
    // Whether the object file is there with its size; the content is not hashed here.
    bool isPresent() const;
    // The same, looked at from the open objects folder ("assets/objects").
    bool isPresentIn(const Platform::FolderFacts& objects) const;
    // Null when the object is present.
    Net::NetRequest::Ptr getDownloadAction(const QString& objectBaseUrl) const;
    // The request for the object, present or not.
    Net::NetRequest::Ptr makeDownloadAction(const QString& objectBaseUrl) const;
};

// A parsed asset index: asset paths (ordered) to objects, and the legacy layout the game reads them from.
struct AssetsIndex
{
    Q_DECLARE_TR_FUNCTIONS(AssetsIndex)
public:
    QString id;
    QMap<QString, AssetObject> objects;
    bool isVirtual = false;
    bool mapToResources = false;

    // Whether the job looks at each object file, or trusts a look already taken, as the pool's check of the
    // objects does, so the job's thread stats nothing.
    enum class Presence { Check, KnownMissing };
    // One request per missing object file; null when nothing is missing.
    NetJob::Ptr getDownloadJob(const QString& objectBaseUrl,
                               const Net::Context& network,
                               Presence presence = Presence::Check) const;
};
