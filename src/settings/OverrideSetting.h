#pragma once

#include "settings/Setting.h"

// An instance setting over a launcher-wide one: its own value counts only while the gate reads true.
// It shares the keys of the setting it falls back to, so it is stored under the same id. A value set while
// the gate is off is stored all the same, so switching the gate on later shows it.
class OverrideSetting : public Setting
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverrideSetting)
public:
    OverrideSetting(SettingPtr other, SettingPtr gate);

    QVariant defValue() const override;
    QVariant get() const override;
    // With the gate open a value is stored even when it equals the launcher-wide one, so the instance keeps
    // it when that one changes later.
    void set(QVariant value) override;

    bool isOverriding() const;

private:
    SettingPtr m_other;
    SettingPtr m_gate;
};
