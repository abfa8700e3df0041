#pragma once

#include "net/Upload.h"

// Uploads that carry the mod platforms' headers (ApiHeaderProxy).
namespace Net::ApiUpload {
std::pair<Upload::Ptr, QByteArray*> makeByteArray(const QUrl& url, const QByteArray& data);
}  // namespace Net::ApiUpload
