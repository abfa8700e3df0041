#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>
#include <QFuture>
#include <QtConcurrent>

namespace Platform {
namespace {
QFuture<void>& fontWarmUp()
{
    static QFuture<void> future;
    return future;
}
}  // namespace

void startFontWarmUp()
{
    // Qt's font database calls FcInit() itself; once the configuration is loaded that call returns at once.
    fontWarmUp() = QtConcurrent::run([] { FcInit(); });
}

void waitForFontWarmUp()
{
    fontWarmUp().waitForFinished();
}
}  // namespace Platform
