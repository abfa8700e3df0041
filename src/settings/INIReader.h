#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

#include <optional>

// Reads INI text in memory with the rules of Qt's IniFormat reader, so files written by QSettings (and edited by
// hand) read back exactly as QSettings would read them, without the file round trip QSettings needs.
namespace INIReader {
// Every key QSettings lists for the text (its allKeys()) with the value QSettings returns for it, or nothing
// when QSettings would report a format error on opening the text (a section header without its closing bracket).
std::optional<QVariantMap> read(QByteArrayView text);
// How a key is looked up (and written): no slash at either end and no empty part.
QString normalizedKey(const QString& key);
}  // namespace INIReader
