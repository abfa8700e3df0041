#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Platform {
// Read access to the Windows registry, the way Java installers register their runtimes.
class Registry
{
public:
    enum class Root { CurrentUser, LocalMachine };
    enum class View { Bits32, Bits64 };

    virtual ~Registry() = default;

    // Names of the key's sub-keys in index order; nothing when the key cannot be opened.
    virtual std::optional<QStringList> subKeyNames(Root root, View view, const QString& keyPath) const = 0;
    // The value's data as stored, possibly with a terminating NUL; nothing when key or value cannot be read.
    virtual std::optional<QString> value(Root root,
                                         View view,
                                         const QString& keyPath,
                                         const QString& valueName) const = 0;
};

// The system's registry; null on systems that have none, such as Linux.
const Registry* systemRegistry();
}  // namespace Platform
