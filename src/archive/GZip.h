#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// Gzip (never raw deflate or the zlib wrapper) in memory and block-wise from files.
namespace GZip {

// Inflation stops with failure once the output would exceed this many bytes; a hostile stream can ask
// for far more memory than any real file needs.
constexpr qint64 DefaultMaxOutputSize = qint64(1) << 30;

// Decodes the first gzip member of `compressed` into `output`.
bool unzip(const QByteArray& compressed, QByteArray& output, qint64 maxOutputSize = DefaultMaxOutputSize);
bool zip(const QByteArray& uncompressed, QByteArray& output);

// Hands each decoded block to `handleBlock`, which returns false to stop early (still a success).
// Returns the error text, empty on success.
QString readGzFileByBlocks(QFile* source, const std::function<bool(const QByteArray&)>& handleBlock);

}  // namespace GZip
