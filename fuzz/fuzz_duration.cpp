// Durations: any double (NaN, infinities, huge values) and any whole number of seconds must format.
#include <QtGlobal>

#include <cstring>

#include "FuzzSupport.h"
#include "util/Time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The read below takes 17 bytes: eight for the double, eight for the whole seconds and one for
    // the precision.
    if (size < sizeof(double) + sizeof(qint64) + 1)
        return 0;
    double seconds;
    qint64 wholeSeconds;
    std::memcpy(&seconds, data, sizeof seconds);
    std::memcpy(&wholeSeconds, data + sizeof seconds, sizeof wholeSeconds);
    // Gives -2 to 5, so negative precisions are tried too: a byte of 9 leaves 1 and becomes -1.
    const int precision = int(data[sizeof seconds + sizeof wholeSeconds] % 8) - 2;
    const QString human = Time::humanReadableDuration(seconds, precision);
    FUZZ_CHECK(!human.isEmpty(), QString::number(seconds));
    const QString pretty = Time::prettifyDuration(wholeSeconds, data[0] & 1);
    FUZZ_CHECK(!pretty.isEmpty(), QString::number(wholeSeconds));
    return 0;
}
