// Sealed secrets: text that was never sealed under this key opens to nothing, and a sealed value opens only
// unchanged and only in its own context.
#include "FuzzSupport.h"
#include "app/SecretStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString keyFolder = Fuzz::freshScratchFolder();
    static SecretStore store(keyFolder + "/user.key");
    const QString text = Fuzz::text(data, size);

    FUZZ_CHECK(!store.open(text, "setting"), text);

    const QString sealed = store.seal(text, "setting");
    FUZZ_CHECK(SecretStore::isSealed(sealed), sealed);
    FUZZ_CHECK(store.open(sealed, "setting") == text, sealed);
    FUZZ_CHECK(!store.open(sealed, "other setting"), sealed);
    // Flip one bit of the sealed bytes (not of their text form, where some bits are padding).
    const qsizetype cut = sealed.lastIndexOf(':') + 1;
    QByteArray raw = QByteArray::fromBase64(sealed.mid(cut).toLatin1());
    if (!raw.isEmpty() && size > 0) {
        raw[data[0] % raw.size()] = char(raw.at(data[0] % raw.size()) ^ (1 << (data[size - 1] % 8)));
        const QString altered = sealed.left(cut) + QString::fromLatin1(raw.toBase64());
        FUZZ_CHECK(!store.open(altered, "setting"), altered);
    }
    return 0;
}
