#pragma once

#include <functional>

#include "settings/Setting.h"

// A setting whose default costs something to find out (a font look-up, a probe): it is found the first time
// someone asks, so a start that never needs it never pays.
class ComputedDefaultSetting final : public Setting
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComputedDefaultSetting)
public:
    ComputedDefaultSetting(QStringList synonyms, std::function<QVariant()> computeDefault);

    QVariant defValue() const override;

private:
    std::function<QVariant()> m_computeDefault;
    mutable QVariant m_default;
    mutable bool m_computed = false;
};
