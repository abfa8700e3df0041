// Gzip: any bytes inflate within the output limit or fail cleanly, in memory and block by block from a
// file, and anything compressed comes back unchanged.
#include <QFile>

#include "FuzzSupport.h"
#include "archive/GZip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    constexpr qint64 limit = qint64(1) << 22;
    QByteArray inflated;
    if (GZip::unzip(input, inflated, limit))
        FUZZ_CHECK(inflated.size() <= limit, QString::number(inflated.size()));

    const QString path = Fuzz::freshScratchFolder() + "/input.gz";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(input);
        file.close();
        if (file.open(QIODevice::ReadOnly)) {
            qint64 total = 0;
            GZip::readGzFileByBlocks(&file, [&](const QByteArray& block) {
                total += block.size();
                return total < limit;
            });
        }
    }

    QByteArray compressed;
    FUZZ_CHECK(GZip::zip(input, compressed), QString());
    QByteArray restored;
    FUZZ_CHECK(GZip::unzip(compressed, restored), QString());
    FUZZ_CHECK(restored == input, QString::number(restored.size()));
    return 0;
}
