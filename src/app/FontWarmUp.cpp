#include "FontWarmUp.h"

#include <QThreadPool>
#include <utility>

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

bool& started()
{
    static bool once = false;
    return once;
}
}  // namespace

void start()
{
    if (std::exchange(started(), true))
        return;
    warmUp() = AwaitedPoolWork(Platform::workPool(), &Platform::loadFontConfiguration);
}

void wait()
{
    warmUp().wait();
}
}  // namespace FontWarmUp
