#pragma once

#include "instances/InstanceList.h"
#include "util/MainThreadCheck.h"

// The test's own wait for an instance list's scan, on the test's thread, where the launcher takes the rows
// from the pool as they come.
inline int loadInstancesHere(InstanceList& list)
{
    const MainThreadCheck::AllowedHere settingUp;
    return list.loadList();
}
