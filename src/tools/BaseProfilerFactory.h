#pragma once

#include "tools/BaseExternalToolFactory.h"

class BaseProfiler;

// A kind of profiler the player can choose for an instance.
class BaseProfilerFactory : public BaseExternalToolFactory
{
public:
    // A new profiler bound to the instance, owned by the parent; null when the kind makes no profiler.
    BaseProfiler* createProfiler(BaseInstance* instance, QObject* parent = nullptr);
};
