#pragma once

#include <QPointer>

#include "instances/BaseInstance.h"

// Holds an instance for as long as it lives: while held, the list keeps an instance whose folder went instead
// of deleting it. Reads null once the instance was deleted all the same (its list closed).
class InstanceHold final
{
    Q_DISABLE_COPY_MOVE(InstanceHold)
public:
    explicit InstanceHold(BaseInstance* instance = nullptr);
    ~InstanceHold();

    // Lets go of the instance held so far and holds `instance` instead.
    void reset(BaseInstance* instance = nullptr);
    BaseInstance* get() const { return m_instance; }

private:
    QPointer<BaseInstance> m_instance;
};
