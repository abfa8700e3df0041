/*
 * Runs the callback at the first request for the default and then returns the stored result, even
 * an invalid one.
 */
#include "ComputedDefaultSetting.h"

ComputedDefaultSetting::ComputedDefaultSetting(QStringList synonyms, std::function<QVariant()> computeDefault)
    : Setting(std::move(synonyms)), m_computeDefault(std::move(computeDefault))
{}

QVariant ComputedDefaultSetting::defValue() const
{
    if (!m_computed) {
        m_default = m_computeDefault();
        m_computed = true;
    }
    return m_default;
}
