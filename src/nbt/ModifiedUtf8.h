#pragma once

#include <QByteArray>
#include <QString>

// Java's modified UTF-8 (DataInput.readUTF): NUL as two bytes, characters beyond the basic plane as two
// three-byte surrogates. Decoding also takes standard UTF-8, which other writers store.
namespace Nbt {
QByteArray encodeModifiedUtf8(const QString& text);
// Malformed bytes decode to U+FFFD.
QString decodeModifiedUtf8(const QByteArray& bytes);
}  // namespace Nbt
