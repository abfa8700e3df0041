#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "net/NetRequest.h"
#include "versionfiles/Library.h"

class HttpMetaCache;
class QObject;

// The cached downloads that bring libraries' files into the cache base "libraries", planned without touching
// the disk on the calling thread: local files are looked for and cache entries resolved on the pool.
struct LibraryDownloads
{
    // A library's files; a local one's must be in overridePath (or where the library names them).
    struct Source
    {
        Library::Ptr library;
        QString overridePath;
    };

    QList<Net::NetRequest::Ptr> requests;
    // The local files that are missing; they are never downloaded.
    QStringList missingLocal;

    // `done` runs on the receiver's thread, unless the receiver or the cache went meanwhile.
    static void plan(const QList<Source>& sources,
                     const RuntimeContext& context,
                     HttpMetaCache& cache,
                     QObject* receiver,
                     std::function<void(const LibraryDownloads& downloads)> done);
};
