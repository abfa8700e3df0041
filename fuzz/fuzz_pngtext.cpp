// Text entries of instance icons, which the player may replace: whatever the bytes, the reader stays inside
// them, and a text it finds stands in them after its keyword.
#include "FuzzSupport.h"
#include "util/PngText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = PngText::find(bytes, "QuillmereIcon");
    if (text.isNull())
        return 0;
    FUZZ_CHECK(bytes.contains(QByteArray("QuillmereIcon", 14) + text.toLatin1()), text);
    return 0;
}
