#pragma once

#include <QByteArray>
#include <QVariantMap>

// Composes INI text the way Qt's IniFormat writer lays it out: the keys without a slash under [General], every
// other key in the section its first part names, sections in name order, values with Qt's quoting, escapes and
// type marks. INIReader, and QSettings itself, read back what it writes.
namespace INIWriter {
QByteArray write(const QVariantMap& values);
}  // namespace INIWriter
