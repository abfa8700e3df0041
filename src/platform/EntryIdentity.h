#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace Platform {
// Which entry of which file system a path names, the path itself and not what a link leads to: two paths with
// one identity name one entry (in another letter case, on a file system that does not tell them apart, or as
// hard links).
struct EntryIdentity
{
    quint64 device = 0;
    quint64 entry = 0;
    bool operator==(const EntryIdentity&) const = default;
};
// Nothing when nothing stands at `path` or it cannot be looked at. `names`, when given, gets how many names the
// entry has (more than one for hard links).
std::optional<EntryIdentity> entryIdentity(const QString& path, quint64* names = nullptr);
}  // namespace Platform
