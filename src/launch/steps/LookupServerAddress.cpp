#include "LookupServerAddress.h"

LookupServerAddress::LookupServerAddress(LaunchTask* parent)
    : LaunchStep(parent), m_dnsLookup(new QDnsLookup(QDnsLookup::SRV, QString(), this))
{
    connect(m_dnsLookup, &QDnsLookup::finished, this, &LookupServerAddress::on_dnsLookupFinished);
}

void LookupServerAddress::setLookupAddress(const QString& address)
{
    m_lookupAddress = address;
    m_dnsLookup->setName(QString("_minecraft._tcp.%1").arg(address));
}

void LookupServerAddress::executeTask()
{
    m_dnsLookup->lookup();
}

bool LookupServerAddress::abort()
{
    // Reported first: the lookup's own end, which its abort may emit at once, then finds the step done.
    if (isRunning())
        emitAborted();
    if (m_dnsLookup)
        m_dnsLookup->abort();
    return true;
}

void LookupServerAddress::on_dnsLookupFinished()
{
    if (isFinished())
        return;
    if (m_dnsLookup->error() != QDnsLookup::NoError) {
        emit logLine(QString("Failed to resolve server address (this is NOT an error!) %1: %2\n")
                         .arg(m_dnsLookup->name(), m_dnsLookup->errorString()),
                     MessageLevel::Launcher);
        resolve(m_lookupAddress, MinecraftTarget::defaultPort);
        return;
    }
    const QList<QDnsServiceRecord> records = m_dnsLookup->serviceRecords();
    if (records.isEmpty()) {
        emit logLine(QString("Failed to resolve server address %1: the DNS lookup succeeded, but no records were "
                             "returned.\n")
                         .arg(m_dnsLookup->name()),
                     MessageLevel::Warning);
        resolve(m_lookupAddress, MinecraftTarget::defaultPort);
        return;
    }
    const QDnsServiceRecord& record = records.first();
    emit logLine(QString("Resolved server address %1 to %2 with port %3\n")
                     .arg(m_dnsLookup->name(), record.target())
                     .arg(record.port()),
                 MessageLevel::Launcher);
    resolve(record.target(), record.port());
}

void LookupServerAddress::resolve(const QString& address, quint16 port)
{
    if (m_output) {
        m_output->address = address;
        m_output->port = port;
    }
    m_dnsLookup->deleteLater();
    m_dnsLookup = nullptr;
    emitSucceeded();
}
