#include "FontWarmUp.h"

#include <QThreadPool>

#include "platform/FontConfiguration.h"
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
    warmUp() = AwaitedPoolWork(QThreadPool::globalInstance(), &Platform::loadFontConfiguration);
}

void wait()
{
    warmUp().wait();
}
}  // namespace FontWarmUp
