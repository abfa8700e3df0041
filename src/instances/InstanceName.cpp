/*
 * Joins an original name and a version, unless a non-empty typed name overrides both.
 */
#include "InstanceName.h"

InstanceName::InstanceName(QString originalName, QString version)
    : m_originalNamePart(std::move(originalName)), m_versionPart(std::move(version))
{}

QString InstanceName::name() const
{
    if (!m_typedName.isEmpty())
        return m_typedName;
    // One arg() call fills both places, so a "%2" inside the name stays literal.
    if (!m_versionPart.isEmpty())
        return QString("%1 %2").arg(m_originalNamePart, m_versionPart);
    return m_originalNamePart;
}

// Unlike name(), leaves the version out.
QString InstanceName::modifiedName() const
{
    if (!m_typedName.isEmpty())
        return m_typedName;
    return m_originalNamePart;
}

void InstanceName::setName(const InstanceName& other)
{
    *this = other;
}
