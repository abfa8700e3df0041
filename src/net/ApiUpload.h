#pragma once

#include "net/Upload.h"

// Uploads that carry the headers the host rules give their origin (ApiHeaderProxy).
namespace Net::ApiUpload {
std::pair<Upload::Ptr, QByteArray*> makeByteArray(const QUrl& url, const QByteArray& data);
}  // namespace Net::ApiUpload
