/*
 * Asks the gate on every read whether its own value or the wider setting's current one applies.
 */
#include "OverrideSetting.h"

// The base is initialised first, so the keys are read before other is moved away.
OverrideSetting::OverrideSetting(SettingPtr other, SettingPtr gate)
    : Setting(other->configKeys()), m_other(std::move(other)), m_gate(std::move(gate))
{}

bool OverrideSetting::isOverriding() const
{
    return m_gate->get().toBool();
}

QVariant OverrideSetting::defValue() const
{
    return m_other->get();
}

QVariant OverrideSetting::get() const
{
    if (isOverriding())
        return Setting::get();
    return m_other->get();
}

void OverrideSetting::set(QVariant value)
{
    if (value.isValid() && isOverriding() && !isStored()) {
        store(value);
        return;
    }
    Setting::set(std::move(value));
}
