#include "FontWarmUp.h"

#include <QThreadPool>

#include "platform/FontConfiguration.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace FontWarmUp {
namespace {
AwaitedPoolWork& warmUp()
{
    static AwaitedPoolWork work;
    return work;
}
}  // namespace

void start()
{
    warmUp() = AwaitedPoolWork(Platform::workPool(), &Platform::loadFontConfiguration);
}

void wait()
{
    warmUp().wait();
}
}  // namespace FontWarmUp
