#pragma once

#include <QPointer>

#include "instances/BaseInstance.h"

// What code that waited (a question, a file dialog, a progress dialog) holds of an instance, to find it again
// after the wait: null once the instance was deleted or its folder went. It does not keep the instance.
template <typename Instance = BaseInstance>
class PresentInstance final
{
public:
    PresentInstance(Instance* instance = nullptr) : m_instance(instance) {}

    Instance* get() const
    {
        return m_instance && m_instance->currentStatus() != BaseInstance::Gone ? m_instance.data() : nullptr;
    }
    Instance* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<Instance> m_instance;
};
