#pragma once

#include <QDateTime>
#include <QString>

namespace Net {
// Reads an HTTP date in any of its three forms (IMF-fixdate, the obsolete RFC 850 form, asctime) as UTC;
// anything else gives an invalid date.
QDateTime parseHttpDate(const QString& text);
}  // namespace Net
