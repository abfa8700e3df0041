#pragma once

#include "settings/Setting.h"

// An instance setting that writes through to a launcher-wide one. While a gate is present and reads true,
// the instance also keeps the value itself and reads it from there.
class PassthroughSetting : public Setting
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PassthroughSetting)
public:
    // `gate` may be null: the setting is then the launcher-wide one seen under the same id.
    PassthroughSetting(SettingPtr other, SettingPtr gate);

    QVariant defValue() const override;
    QVariant get() const override;
    void set(QVariant value) override;
    void reset() override;

    bool isOverriding() const;

private:
    SettingPtr m_other;
    SettingPtr m_gate;
};
