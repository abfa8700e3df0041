/*
 * Constructor and destructor both take and drop the hold through reset().
 */
#include "InstanceHold.h"

InstanceHold::InstanceHold(BaseInstance* instance)
{
    reset(instance);
}

InstanceHold::~InstanceHold()
{
    reset();
}

void InstanceHold::reset(BaseInstance* instance)
{
    if (instance == m_instance)
        return;
    // An instance deleted meanwhile reads null here and gets no release().
    if (m_instance)
        m_instance->release();
    m_instance = instance;
    if (instance)
        instance->hold();
}
