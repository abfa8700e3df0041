#pragma once

#include "net/ChecksumValidator.h"
#include "net/FileSink.h"
#include "net/MetaEntry.h"

namespace Net {
// A file sink bound to a download cache entry: a fresh entry answers without traffic, a stale one is
// revalidated with conditional headers, and a finished download is recorded in the entry and the cache.
class MetaCacheSink : public FileSink
{
public:
    // The MD5 validator becomes the first validator; the sink owns it.
    MetaCacheSink(MetaEntry::Ptr entry, ChecksumValidator* md5sum, bool isEternal = false);

    bool hasLocalData() override;
    void setContext(const Context& context) override { m_context = &context; }

protected:
    Task::State initCache(QNetworkRequest& request) override;
    Task::State finalizeCache(QNetworkReply& reply) override;
    // The cache syncs its files before its index records them, and checks a changed file's MD5 on use, so
    // a download here skips the sync of its own.
    StagedFile::Sync commitSync() const override { return StagedFile::Sync::Never; }

private:
    MetaEntry::Ptr m_entry;
    // Where a finished download is recorded.
    const Context* m_context = nullptr;
    ChecksumValidator* m_md5Node;
    bool m_isEternal;
};
}  // namespace Net
