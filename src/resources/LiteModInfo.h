#pragma once

#include <QByteArray>
#include <QString>

#include "resources/ModDetails.h"

namespace ModUtils {
// The details of a LiteLoader mod's "litemod.json".
ModDetails ReadLiteModInfo(const QByteArray& contents);
// The details of a nil mod's descriptor, a file whose name ends in ".nilmod.css"; the id comes from that name.
ModDetails ReadNilModInfo(const QByteArray& contents, const QString& fileName);
}  // namespace ModUtils
