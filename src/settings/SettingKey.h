#pragma once

#include <QString>
#include <QVariant>
#include <utility>

#include "settings/SettingsObject.h"

// One setting declared once: the name it is stored under, its type and its default. An area lists its keys
// in one header and registers, reads and writes them through these, never through the name as text.
template <typename T>
class SettingKey final
{
public:
    SettingKey(const char* name, T defaultValue)
        : m_name(QString::fromLatin1(name)), m_default(QVariant::fromValue(std::move(defaultValue)))
    {}
    // A key without a default: it reads as a default-built value until it is set, and its default stays
    // empty for what compares with it.
    explicit SettingKey(const char* name) : m_name(QString::fromLatin1(name)) {}

    const QString& name() const { return m_name; }
    T defaultValue() const { return qvariant_cast<T>(m_default); }

    // Null when the name is taken on `settings` already.
    SettingPtr registerOn(SettingsObject& settings) const { return settings.registerSetting(m_name, m_default); }
    // For a default that is only known when the key is registered.
    SettingPtr registerOn(SettingsObject& settings, const T& defaultValue) const
    {
        return settings.registerSetting(m_name, QVariant::fromValue(defaultValue));
    }

    // Stored text (as read from a settings file) converts to the key's type; a key that is not registered
    // reads as a default-built value.
    T get(const SettingsObject& settings) const { return qvariant_cast<T>(settings.get(m_name)); }
    bool set(SettingsObject& settings, const T& value) const
    {
        return settings.set(m_name, QVariant::fromValue(value));
    }
    void reset(const SettingsObject& settings) const { settings.reset(m_name); }

private:
    QString m_name;
    QVariant m_default;
};
