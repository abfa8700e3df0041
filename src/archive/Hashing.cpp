/*
 * Turns a device, a path or a byte array into a hash string. The path overload and, for the
 * digests, the byte array one wrap their source in a device and end in the device overload, which
 * picks between the block-wise digest loop and Murmur2. Murmur2 pulls its bytes through
 * QIODeviceReader, which may also open further handles on a file so that its parts can be counted
 * side by side.
 */
#include "Hashing.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

#include "archive/Digest.h"
#include "filesystem/ThreadReadBlock.h"
#include "util/MainThreadCheck.h"

namespace Hashing {
namespace {

// Large reads keep hashing at disk speed; Qt's own device overload reads 1 KiB at a time.
constexpr qint64 g_digestBlockSize = qint64(ThreadReadBlock::g_size);

QCryptographicHash::Algorithm toQtAlgorithm(Algorithm algorithm)
{
    switch (algorithm) {
        case Md4:
            return QCryptographicHash::Md4;
        case Md5:
            return QCryptographicHash::Md5;
        case Sha1:
            return QCryptographicHash::Sha1;
        case Sha256:
            return QCryptographicHash::Sha256;
        // hash() calls this for the five digests only, so what is left here is Sha512.
        default:
            return QCryptographicHash::Sha512;
    }
}

}  // namespace

QString algorithmToString(Algorithm algorithm)
{
    switch (algorithm) {
        case Md4:
            return "md4";
        case Md5:
            return "md5";
        case Sha1:
            return "sha1";
        case Sha256:
            return "sha256";
        case Sha512:
            return "sha512";
        case Murmur2:
            return "murmur2";
        default:
            return "unknown";
    }
}

Algorithm algorithmFromString(const QString& name)
{
    // Searching through algorithmToString keeps the names in one place. The match is exact: "sha1"
    // gives Sha1, while "SHA1" falls through to Unrecognized, for which hash() answers empty.
    for (const Algorithm algorithm : {Md4, Md5, Sha1, Sha256, Sha512, Murmur2}) {
        if (name == algorithmToString(algorithm))
            return algorithm;
    }
    return Unrecognized;
}

QString hash(QIODevice* device, Algorithm algorithm, const std::stop_token& stop)
{
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return {};
    QString result;
    switch (algorithm) {
        case Md4:
        case Md5:
        case Sha1:
        case Sha256:
        case Sha512: {
            Digest digest(toQtAlgorithm(algorithm));
            char* const block = ThreadReadBlock::get();
            qint64 read;
            // The read comes before the stop check, so a block read after the request is dropped,
            // not added.
            while ((read = device->read(block, g_digestBlockSize)) > 0 && !stop.stop_requested())
                digest.addData(QByteArrayView(block, read));
            if (read < 0)
                qCritical() << "Failed to read JAR to create hash!";
            // After a stop the digest covers only part of the data, so it must not get out as a
            // result.
            if (!stop.stop_requested())
                result = QString::fromLatin1(digest.result().toHex());
            break;
        }
        case Murmur2: {
            QIODeviceReader reader(device);
            result = QString::number(Murmur2::hash(&reader, Murmur2::g_readBlock, Murmur2::isFingerprintWhitespace));
            break;
        }
        default:
            break;
    }
    device->close();
    return result;
}

QString hash(const QString& path, Algorithm algorithm, const std::stop_token& stop)
{
    MainThreadCheck::warnIfMain("hashing a file");
    QFile file(path);
    // Unbuffered: the blocks go straight from the kernel into the hash.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return hash(&file, algorithm, stop);
}

QString hash(const QByteArray& data, Algorithm algorithm)
{
    // Bytes already in memory need no reader and no second pass through a device.
    if (algorithm == Murmur2)
        return QString::number(Murmur2::hash(data.constData(), size_t(data.size()), Murmur2::isFingerprintWhitespace));
    // QBuffer wants a non-const array. The copy shares its bytes with `data`, and opening it
    // read-only keeps them shared.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return hash(&buffer, algorithm);
}

int QIODeviceReader::read(char* buffer, int length)
{
    // The result cannot exceed `length`, so it fits an int; an error's -1 passes through and ends
    // the pass.
    return static_cast<int>(m_device->read(buffer, length));
}

bool QIODeviceReader::eof()
{
    return m_device->atEnd();
}

void QIODeviceReader::goToBeginning()
{
    m_device->seek(0);
}

void QIODeviceReader::close()
{
    m_device->close();
}

uint64_t QIODeviceReader::size()
{
    // Only a device read from its beginning has its size ahead.
    if (m_device->isSequential() || m_device->pos() != 0)
        return 0;
    return uint64_t(m_device->size());
}

std::unique_ptr<Murmur2::Reader> QIODeviceReader::openAt(uint64_t offset)
{
    // Only a named file can be opened a second time. For other devices, such as a QBuffer, the
    // null makes Murmur2 count in one sequential pass.
    const auto* file = qobject_cast<QFile*>(m_device);
    if (!file || file->fileName().isEmpty())
        return nullptr;
    auto part = std::make_unique<QFile>(file->fileName());
    if (!part->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !part->seek(qint64(offset)))
        return nullptr;
    // The new reader owns its file, so its position is independent of this one's.
    return std::make_unique<QIODeviceReader>(std::move(part));
}

}  // namespace Hashing
