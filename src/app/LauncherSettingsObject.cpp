#include "LauncherSettingsObject.h"

#include <QDebug>

LauncherSettingsObject::LauncherSettingsObject(const QStringList& paths,
                                               std::unique_ptr<SecretStore> secrets,
                                               QObject* parent)
    : INISettingsObject(paths, parent), m_secrets(std::move(secrets))
{}

void LauncherSettingsObject::changeSetting(const Setting& setting, QVariant value)
{
    if (!isProtected(setting.id()) || !value.isValid() || value.toString().isEmpty()) {
        INISettingsObject::changeSetting(setting, std::move(value));
        return;
    }
    const QString sealed = m_secrets->seal(value.toString(), setting.id());
    // Without a key the secret is dropped rather than written in clear.
    INISettingsObject::changeSetting(setting, sealed.isEmpty() ? QVariant() : QVariant(sealed));
}

QVariant LauncherSettingsObject::retrieveValue(const Setting& setting) const
{
    QVariant stored = INISettingsObject::retrieveValue(setting);
    if (!isProtected(setting.id()) || !stored.isValid())
        return stored;
    const QString text = stored.toString();
    if (!SecretStore::isSealed(text))
        return stored;
    if (auto clear = m_secrets->open(text, setting.id()))
        return *clear;
    qWarning() << "The stored value of" << setting.id() << "cannot be unsealed; it reads as empty";
    return QString();
}

void LauncherSettingsObject::sealClearSecrets()
{
    for (const QString& id : std::as_const(m_protectedIds)) {
        const SettingPtr setting = getSetting(id);
        if (!setting)
            continue;
        const QVariant stored = INISettingsObject::retrieveValue(*setting);
        if (!stored.isValid() || stored.toString().isEmpty() || SecretStore::isSealed(stored.toString()))
            continue;
        // Without a key the value stays as the older version left it rather than being erased.
        const QString sealed = m_secrets->seal(stored.toString(), setting->id());
        if (!sealed.isEmpty())
            INISettingsObject::changeSetting(*setting, sealed);
    }
}
