#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace Quillmere {
// Lower-cased resident name to online flag, in name order.
using ResidentMap = QMap<QString, bool>;

// The site's residents list: version 1, every entry a valid player name (3 to 16 of A-Z, a-z, 0-9, _) with a
// boolean `online`, no name twice once lower-cased. Nothing when any part of it is off: a partial list
// would show residents as offline who are not.
std::optional<ResidentMap> parseResidents(const QByteArray& body);
}  // namespace Quillmere
