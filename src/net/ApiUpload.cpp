/*
 * Builds a byte-array upload and adds an ApiHeaderProxy with a default purpose before returning
 * it.
 */
#include "ApiUpload.h"

#include "net/ApiHeaderProxy.h"

namespace Net::ApiUpload {
std::pair<Upload::Ptr, QByteArray*> makeByteArray(const QUrl& url, const QByteArray& data)
{
    auto result = Upload::makeByteArray(url, data);
    result.first->addHeaderProxy(new ApiHeaderProxy);
    return result;
}
}  // namespace Net::ApiUpload
