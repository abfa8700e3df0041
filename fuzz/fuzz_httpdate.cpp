// HTTP dates from servers: a date that reads is UTC, and written back as an IMF-fixdate it reads the same.
#include <QDateTime>
#include <QLocale>

#include "FuzzSupport.h"
#include "net/HttpDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const QDateTime date = Net::parseHttpDate(text);
    if (!date.isValid())
        return 0;
    FUZZ_CHECK(date.timeSpec() == Qt::UTC, text);
    if (date.date().year() < 1 || date.date().year() > 9999)
        return 0;
    const QString written = QLocale::c().toString(date, "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
    const QDateTime again = Net::parseHttpDate(written);
    FUZZ_CHECK(again == date, text + " -> " + written);
    return 0;
}
