#include "PrintServers.h"

PrintServers::PrintServers(LaunchTask* parent, const QStringList& servers) : LaunchStep(parent), m_servers(servers) {}

void PrintServers::executeTask()
{
    m_results = QStringList(m_servers.size(), QString());
    m_places.clear();
    m_answered = 0;
    if (m_servers.isEmpty()) {
        emitSucceeded();
        return;
    }
    for (qsizetype i = 0; i < m_servers.size(); ++i)
        m_places.insert(QHostInfo::lookupHost(m_servers.at(i), this, &PrintServers::resolveServer), i);
}

void PrintServers::resolveServer(const QHostInfo& info)
{
    const auto place = m_places.constFind(info.lookupId());
    if (place == m_places.cend() || !isRunning())
        return;
    // The name as the caller gave it: an address given as text would otherwise show its reverse name.
    QString text = m_servers.at(*place) + " resolves to:\n  ";
    const QList<QHostAddress> addresses = info.addresses();
    if (addresses.isEmpty()) {
        text += "N/A";
    } else {
        QStringList texts;
        for (const QHostAddress& address : addresses)
            texts.append(address.toString());
        text += texts.join(", ");
    }
    text += "\n";
    m_results[*place] = text;
    m_places.erase(place);
    if (++m_answered < m_servers.size())
        return;
    for (const QString& result : std::as_const(m_results))
        emit logLine(result, MessageLevel::Launcher);
    emitSucceeded();
}
