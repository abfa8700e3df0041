#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

// One selectable entry of a version chooser: a package version, a Java installation, a Java runtime.
class BaseVersion
{
public:
    using Ptr = std::shared_ptr<BaseVersion>;

    BaseVersion() = default;
    virtual ~BaseVersion() = default;
    Q_DISABLE_COPY_MOVE(BaseVersion)

    // The entry's identifier (for a package version, its version id).
    virtual QString descriptor() const = 0;
    virtual QString name() const = 0;
    virtual QString typeString() const = 0;

    // By name, UTF-16 code units, case-sensitive.
    virtual bool operator<(BaseVersion& other) { return name() < other.name(); }
    virtual bool operator>(BaseVersion& other) { return name() > other.name(); }
};

Q_DECLARE_METATYPE(BaseVersion::Ptr)
Q_DECLARE_METATYPE(QList<BaseVersion::Ptr>)
