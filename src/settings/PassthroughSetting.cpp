/*
 * Sends every write and reset to the wider setting, and to its own stored value first while the
 * gate is open.
 */
#include "PassthroughSetting.h"

PassthroughSetting::PassthroughSetting(SettingPtr other, SettingPtr gate)
    : Setting(other->configKeys()), m_other(std::move(other)), m_gate(std::move(gate))
{}

bool PassthroughSetting::isOverriding() const
{
    return m_gate && m_gate->get().toBool();
}

QVariant PassthroughSetting::defValue() const
{
    // With the gate open, the default is the wider setting's current value, not its default.
    if (isOverriding())
        return m_other->get();
    return m_other->defValue();
}

QVariant PassthroughSetting::get() const
{
    if (isOverriding())
        return Setting::get();
    return m_other->get();
}

void PassthroughSetting::set(QVariant value)
{
    if (isOverriding())
        Setting::set(value);
    m_other->set(std::move(value));
}

void PassthroughSetting::reset()
{
    if (isOverriding())
        Setting::reset();
    m_other->reset();
}
