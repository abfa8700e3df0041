/*
 * Answers both look-ups with Qt's asynchronous resolvers, copying each result into a plain answer
 * struct for the callback. The context object bounds every look-up: once it is gone, the callback
 * is not run.
 */
#include "ServerDns.h"

#include <QDnsLookup>
#include <QHostInfo>

namespace {
class SystemServerDns final : public ServerDns
{
public:
    void lookupService(const QString& name, QObject* context, std::function<void(ServiceAnswer)> done) override
    {
        // The context is also the parent, so an unfinished look-up is deleted along with it.
        auto* lookup = new QDnsLookup(QDnsLookup::SRV, name, context);
        QObject::connect(lookup, &QDnsLookup::finished, context, [lookup, done = std::move(done)] {
            // Deferred, since this runs inside the object's own signal and its results are still
            // read below.
            lookup->deleteLater();
            ServiceAnswer answer;
            // A name without records is not an error: the answer then has an empty error and an
            // empty list.
            if (lookup->error() != QDnsLookup::NoError && lookup->error() != QDnsLookup::NotFoundError)
                answer.error = lookup->errorString();
            for (const QDnsServiceRecord& record : lookup->serviceRecords())
                answer.records.append({record.target(), record.port()});
            done(std::move(answer));
        });
        lookup->lookup();
    }

    void lookupHost(const QString& host, QObject* context, std::function<void(HostAnswer)> done) override
    {
        QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
            done(HostAnswer{info.error() != QHostInfo::NoError, info.addresses()});
        });
    }
};
}  // namespace

ServerDns* ServerDns::system()
{
    // Created on the first call and shared by all callers, who must not delete it.
    static SystemServerDns dns;
    return &dns;
}
