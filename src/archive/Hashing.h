#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <stop_token>

#include "archive/Murmur2.h"

// Digests and the platform fingerprint of files, devices and byte arrays.
namespace Hashing {

enum Algorithm { Md4 = 0, Md5 = 1, Sha1 = 2, Sha256 = 3, Sha512 = 4, Murmur2 = 5, Unrecognized = 6 };

QString algorithmToString(Algorithm algorithm);
Algorithm algorithmFromString(const QString& name);

// Lower-case hex for the digests, unsigned decimal for Murmur2; empty when the source cannot be opened or
// the algorithm is unrecognised. The device is closed on return, also when the caller had opened it. A digest
// looks at `stop` between blocks and answers empty once it is asked.
QString hash(QIODevice* device, Algorithm algorithm, const std::stop_token& stop = {});
QString hash(const QString& path, Algorithm algorithm, const std::stop_token& stop = {});
QString hash(const QByteArray& data, Algorithm algorithm);

// Murmur2 source over a borrowed device.
class QIODeviceReader final : public Murmur2::Reader
{
public:
    explicit QIODeviceReader(QIODevice* device) : m_device(device) {}
    // Owns the device it reads.
    explicit QIODeviceReader(std::unique_ptr<QIODevice> device) : m_device(device.get()), m_owned(std::move(device)) {}

    int read(char* buffer, int length) override;
    bool eof() override;
    void goToBeginning() override;
    void close() override;
    uint64_t size() override;
    std::unique_ptr<Murmur2::Reader> openAt(uint64_t offset) override;

private:
    QIODevice* m_device;
    std::unique_ptr<QIODevice> m_owned;
};

}  // namespace Hashing
