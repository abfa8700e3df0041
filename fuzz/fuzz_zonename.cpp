// The target of the /etc/localtime link, which names the zone put in TZ. Whatever the target, a name that
// comes out stays below the zone folder (no empty, "." or ".." part) and cannot be read as another form of TZ.
#include <QStringList>

#include "FuzzSupport.h"
#include "platform/LocalTimeZone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString target = Fuzz::text(data, size);
    const QString name = Platform::zoneNameInLinkTarget(target);
    if (name.isEmpty())
        return 0;
    FUZZ_CHECK(target.endsWith(name), target);
    FUZZ_CHECK(!name.startsWith(':') && !name.contains(','), name);
    for (const QString& part : name.split('/'))
        FUZZ_CHECK(!part.isEmpty() && part != "." && part != "..", name);
    return 0;
}
