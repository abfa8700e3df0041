// Theme property sheets: any text reads without fault, and a value found is one the text held.
#include "FuzzSupport.h"
#include "util/QDCSS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const QDCSS sheet(text);
    for (const char* key : {"launcher.background", "window.color", "a.b", ".", ""}) {
        if (const auto value = sheet.get(QString::fromLatin1(key)))
            FUZZ_CHECK(text.contains(*value), *value);
    }
    return 0;
}
