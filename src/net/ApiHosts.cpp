/*
 * Keeps one base address per service name, where a later registration replaces an earlier one.
 */
#include "ApiHosts.h"

namespace Net {
void ApiHosts::setBase(const QString& service, const QString& baseUrl)
{
    QString base = baseUrl;
    if (base.endsWith('/'))
        base.chop(1);
    m_bases.insert(service, base);
}

QString ApiHosts::base(const QString& service, const QString& builtIn) const
{
    const QString registered = m_bases.value(service);
    // Registering an empty address, or just "/", therefore selects the built-in one.
    return registered.isEmpty() ? builtIn : registered;
}
}  // namespace Net
