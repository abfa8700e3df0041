// User-typed argument strings: splitting never yields an empty argument, and arguments quoted back the way
// the splitter reads quotes split into the same list.
#include <QStringList>

#include "FuzzSupport.h"
#include "util/Commandline.h"

namespace {
QString quoted(QString argument)
{
    argument.replace('\\', "\\\\");
    argument.replace('"', "\\\"");
    return '"' + argument + '"';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList arguments = Commandline::splitArgs(Fuzz::text(data, size));
    QStringList rejoined;
    for (const QString& argument : arguments) {
        FUZZ_CHECK(!argument.isEmpty(), arguments.join('|'));
        rejoined.append(quoted(argument));
    }
    const QStringList again = Commandline::splitArgs(rejoined.join(' '));
    FUZZ_CHECK(again == arguments, rejoined.join(' '));
    return 0;
}
