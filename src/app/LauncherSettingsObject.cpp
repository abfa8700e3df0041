/*
 * Puts a sealing step between callers and the INI file for protected settings. A value set before
 * the key is ready waits in m_awaitingKey, from where reads are answered, until the secret store's
 * callback seals it; after that, reads open the sealed text from the file. Other settings pass
 * straight to the base class.
 */
#include "LauncherSettingsObject.h"

#include <QDebug>
#include <QList>
#include <utility>

LauncherSettingsObject::LauncherSettingsObject(const QStringList& paths,
                                               std::unique_ptr<SecretStore> secrets,
                                               QObject* parent)
    : INISettingsObject(paths, parent), m_secrets(std::move(secrets))
{}

LauncherSettingsObject::LauncherSettingsObject(const QString& path,
                                               Read read,
                                               std::unique_ptr<SecretStore> secrets,
                                               QObject* parent)
    : INISettingsObject(path, std::move(read), parent), m_secrets(std::move(secrets))
{}

LauncherSettingsObject::~LauncherSettingsObject()
{
    // Without a key nothing can be sealed, and sealClearSecrets() would ask for one with a
    // callback into an object being destroyed. Values still waiting are then not saved.
    if (!m_secrets->isReady())
        return;
    storeAwaitingSecrets();
    sealClearSecrets();
}

void LauncherSettingsObject::changeSetting(const Setting& setting, QVariant value)
{
    // An invalid or empty value holds no secret and is stored as it is. The waiting value must go
    // too, or it would hide this newer one from reads and later overwrite it.
    if (!isProtected(setting.id()) || !value.isValid() || value.toString().isEmpty()) {
        m_awaitingKey.remove(setting.id());
        INISettingsObject::changeSetting(setting, std::move(value));
        return;
    }
    if (!m_secrets->isReady()) {
        m_awaitingKey.insert(setting.id(), value.toString());
        m_secrets->prepare(this, [this] { storeAwaitingSecrets(); });
        return;
    }
    m_awaitingKey.remove(setting.id());
    storeSealed(setting, value.toString());
}

void LauncherSettingsObject::resetSetting(const Setting& setting)
{
    m_awaitingKey.remove(setting.id());
    INISettingsObject::resetSetting(setting);
}

void LauncherSettingsObject::storeSealed(const Setting& setting, const QString& clear)
{
    const QString sealed = m_secrets->seal(clear, setting.id());
    // Without a key the secret is dropped rather than written in clear.
    INISettingsObject::changeSetting(setting, sealed.isEmpty() ? QVariant() : QVariant(sealed));
}

void LauncherSettingsObject::storeAwaitingSecrets()
{
    // Emptied before the loop, so reads turn to the stored values and a value set meanwhile goes
    // into a fresh map. Each early set registers its own callback; the later ones find nothing
    // left to do.
    const QHash<QString, QString> awaiting = std::exchange(m_awaitingKey, {});
    for (auto it = awaiting.cbegin(); it != awaiting.cend(); ++it) {
        if (const SettingPtr setting = getSetting(it.key()))
            storeSealed(*setting, it.value());
    }
}

QVariant LauncherSettingsObject::retrieveValue(const Setting& setting) const
{
    if (const auto awaiting = m_awaitingKey.constFind(setting.id()); awaiting != m_awaitingKey.cend())
        return *awaiting;
    QVariant stored = INISettingsObject::retrieveValue(setting);
    if (!isProtected(setting.id()) || !stored.isValid())
        return stored;
    const QString text = stored.toString();
    // Clear text not yet sealed by sealClearSecrets() is returned as it stands.
    if (!SecretStore::isSealed(text))
        return stored;
    if (auto clear = m_secrets->open(text, setting.id()))
        return *clear;
    qWarning() << "The stored value of" << setting.id() << "cannot be unsealed; it reads as empty";
    return QString();
}

void LauncherSettingsObject::sealClearSecrets()
{
    QList<SettingPtr> clear;
    for (const QString& id : std::as_const(m_protectedIds)) {
        const SettingPtr setting = getSetting(id);
        if (!setting)
            continue;
        // Asks the base class for the raw text: this class's own retrieveValue() would return
        // opened secrets, which would look clear and be sealed again.
        const QVariant stored = INISettingsObject::retrieveValue(*setting);
        if (stored.isValid() && !stored.toString().isEmpty() && !SecretStore::isSealed(stored.toString()))
            clear.append(setting);
    }
    if (clear.isEmpty())
        return;
    // Sealed once the key was read or made on the pool.
    if (!m_secrets->isReady()) {
        // The callback scans afresh instead of reusing this list, since settings may have changed
        // by then.
        m_secrets->prepare(this, [this] { sealClearSecrets(); });
        return;
    }
    for (const SettingPtr& setting : std::as_const(clear)) {
        // Without a key the value stays as the older version left it rather than being erased.
        const QString sealed = m_secrets->seal(INISettingsObject::retrieveValue(*setting).toString(), setting->id());
        if (!sealed.isEmpty())
            INISettingsObject::changeSetting(*setting, sealed);
    }
}
