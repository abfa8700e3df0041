#pragma once

#include <QByteArray>
#include <QString>

namespace Net {
// Why a file is downloaded from Modrinth's file host; sent along when a reason is known.
struct ModrinthDownloadMeta
{
    QString reason;
    QString gameVersion;
    QString loader;

    // Compact JSON with only the non-empty members: "game_version", "loader", "reason".
    QByteArray toJson() const;
};
}  // namespace Net
