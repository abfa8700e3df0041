/*
 * Resolves in two steps: a service record look-up, then an address look-up for the host that the
 * first step chose. A failed or empty service answer is no error but falls back to the given
 * domain and port, so only the address step can make the resolver fail. The first outcome sets
 * m_done and is followed by finished().
 */
#include "McResolver.h"

#include <QDebug>

#include "servers/ServerDns.h"

// A null dns selects the system resolver. The pointer is not owned, so a resolver passed in must
// outlive its use here.
McResolver::McResolver(QObject* parent, QString domain, int port, ServerDns* dns)
    : QObject(parent), m_domain(std::move(domain)), m_port(port), m_dns(dns ? dns : ServerDns::system())
{}

void McResolver::ping()
{
    pingWithDomainSRV(m_domain, m_port);
}

void McResolver::pingWithDomainSRV(const QString& domain, int port)
{
    // The domain mc.test is looked up as _minecraft._tcp.mc.test. With this as the context, no
    // answer arrives after the resolver is deleted.
    m_dns->lookupService(QStringLiteral("_minecraft._tcp.%1").arg(domain), this,
                         [this, domain, port](const ServerDns::ServiceAnswer& answer) {
                             if (!answer.error.isEmpty()) {
                                 qDebug()
                                     << QStringLiteral("Warning: SRV record lookup failed (%1), trying A record lookup")
                                            .arg(answer.error);
                                 pingWithDomainA(domain, port);
                             } else if (answer.records.isEmpty()) {
                                 qDebug() << "Warning: no SRV entries found for domain, trying A record lookup";
                                 pingWithDomainA(domain, port);
                             } else {
                                 // Only the first record is used, and its port replaces the
                                 // caller's: a record with port 25570 wins over a given 25565.
                                 const ServerDns::ServiceRecord& record = answer.records.first();
                                 pingWithDomainA(record.target, record.port);
                             }
                         });
}

void McResolver::pingWithDomainA(const QString& host, int port)
{
    // A host look-up yields addresses only, so the port is passed through; the first address is
    // reported, whichever IP family it has.
    m_dns->lookupHost(host, this, [this, port](const ServerDns::HostAnswer& answer) {
        if (answer.failed)
            emitFail(QStringLiteral("A record lookup failed"));
        else if (answer.addresses.isEmpty())
            emitFail(QStringLiteral("No A entries found for domain"));
        else
            emitSucceed(answer.addresses.first().toString(), port);
    });
}

void McResolver::emitFail(const QString& reason)
{
    // The exchange returns the former value, so a second outcome leaves before any signal is
    // emitted.
    if (std::exchange(m_done, true))
        return;
    qDebug() << "DNS resolver error:" << reason;
    emit failed(reason);
    emit finished();
}

void McResolver::emitSucceed(const QString& ip, int port)
{
    if (std::exchange(m_done, true))
        return;
    emit succeeded(ip, port);
    emit finished();
}
