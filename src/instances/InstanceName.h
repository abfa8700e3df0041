#pragma once

#include <QString>

// How a new instance is named: the pack's or version's own name, the pack version, and what the user typed.
class InstanceName
{
public:
    InstanceName() = default;
    InstanceName(QString originalName, QString version);

    // The typed name, else "<original> <version>", else the original name.
    QString name() const;
    // The typed name, else the original name; never holds the version. The new folder is named after it.
    QString modifiedName() const;
    QString originalName() const { return m_originalNamePart; }
    QString version() const { return m_versionPart; }

    void setName(const InstanceName& other);
    void setTypedName(const QString& name) { m_typedName = name; }

private:
    QString m_originalNamePart;
    QString m_versionPart;
    QString m_typedName;
};
