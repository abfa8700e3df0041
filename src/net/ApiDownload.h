/*
 * Declares factories for downloads into a cache entry, a byte array or a file, with the same call
 * shape as those of Download, so a caller can switch between them.
 */
#pragma once

#include "net/Download.h"
#include "net/DownloadPurpose.h"

// Downloads that carry the headers the host rules give their origin (ApiHeaderProxy).
namespace Net::ApiDownload {
Download::Ptr makeCached(const QUrl& url,
                         MetaEntry::Ptr entry,
                         NetRequest::Options options = NetRequest::Option::NoOptions,
                         const QString& expectedMd5 = QString());
// Without a limit from the caller, the default of ByteArraySink applies.
std::pair<Download::Ptr, QByteArray*> makeByteArray(const QUrl& url,
                                                    NetRequest::Options options = NetRequest::Option::NoOptions,
                                                    qint64 maxSize = ByteArraySink::defaultMaxSize);
// The purpose is handed to the host rules along with the request's address.
Download::Ptr makeFile(const QUrl& url,
                       const QString& path,
                       NetRequest::Options options = NetRequest::Option::NoOptions,
                       DownloadPurpose purpose = {});
}  // namespace Net::ApiDownload
