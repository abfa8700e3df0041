/*
 * Reads a setting from its registry's stored value, or else from the default, and sends changes to
 * the registry before emitting its own signal. With no registry, reads give the default and
 * changes only emit.
 */
#include "Setting.h"

#include "settings/SettingsObject.h"

Setting::Setting(QStringList synonyms, QVariant defVal) : m_synonyms(std::move(synonyms)), m_defVal(std::move(defVal))
{}

QString Setting::id() const
{
    return m_synonyms.first();
}

QStringList Setting::configKeys() const
{
    return m_synonyms;
}

QVariant Setting::get() const
{
    if (m_storage) {
        QVariant stored = m_storage->retrieveValue(*this);
        if (stored.isValid())
            return stored;
    }
    return defValue();
}

QVariant Setting::defValue() const
{
    return m_defVal;
}

void Setting::set(QVariant value)
{
    // A value equal to the default is dropped even with nothing stored, so it stays unstored.
    if (value == get())
        return;
    store(value);
}

bool Setting::isStored() const
{
    return m_storage && m_storage->retrieveValue(*this).isValid();
}

void Setting::store(const QVariant& value)
{
    if (m_storage)
        m_storage->takeChange(*this, value);
    emit SettingChanged(*this, value);
}

void Setting::reset()
{
    if (m_storage)
        m_storage->takeReset(*this);
    emit settingReset(*this);
}
