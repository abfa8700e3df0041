#include "BaseProfilerFactory.h"

#include "tools/BaseProfiler.h"

BaseProfiler* BaseProfilerFactory::createProfiler(BaseInstance* instance, QObject* parent)
{
    return qobject_cast<BaseProfiler*>(createTool(instance, parent));
}
