// Tag files: any bytes (plain, gzip or zlib) read cleanly or fail with a reason, a tree that was read writes
// back to bytes that read again to the same bytes, and a filtered read tells whether the whole would have read.
#include "FuzzSupport.h"
#include "nbt/ModifiedUtf8.h"
#include "nbt/NbtIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const Nbt::ReadResult read = Nbt::read(input);
    FUZZ_CHECK(read.root.has_value() == read.error.isEmpty(), read.error);
    if (read.root) {
        const std::optional<QByteArray> written = Nbt::write(*read.root);
        FUZZ_CHECK(written.has_value(), QString());
        const Nbt::ReadResult again = Nbt::readUncompressed(*written);
        FUZZ_CHECK(again.root.has_value(), again.error);
        FUZZ_CHECK(Nbt::write(*again.root) == written, QString::number(written->size()));
    }
    // A read that keeps nothing checks all the same, and knows whether keeping everything would have fitted.
    const Nbt::ReadResult skimmed = Nbt::read(input, [](const QList<QByteArrayView>&) { return false; });
    if (skimmed.root)
        FUZZ_CHECK(skimmed.wholeFits == read.root.has_value(), read.error);
    // Text decodes whatever the bytes, and what decodes encodes back the same way.
    const QString text = Nbt::decodeModifiedUtf8(input);
    FUZZ_CHECK(Nbt::decodeModifiedUtf8(Nbt::encodeModifiedUtf8(text)) == text, QString::number(text.size()));
    return 0;
}
