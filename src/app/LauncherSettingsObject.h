#pragma once

#include <QHash>
#include <QSet>
#include <memory>

#include "app/SecretStore.h"
#include "settings/INISettingsObject.h"

// The launcher-wide settings file. Settings marked secret are stored sealed by the secret store and read
// back in clear by every caller; a secret that cannot be unsealed reads as empty.
class LauncherSettingsObject final : public INISettingsObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LauncherSettingsObject)
public:
    LauncherSettingsObject(const QStringList& paths, std::unique_ptr<SecretStore> secrets, QObject* parent = nullptr);
    // Over the file at `path` as read on another thread (INISettingsObject::readFiles).
    LauncherSettingsObject(const QString& path,
                           Read read,
                           std::unique_ptr<SecretStore> secrets,
                           QObject* parent = nullptr);
    // A key prepared after the event loop ended told nobody: what waited for it is sealed and saved here.
    ~LauncherSettingsObject() override;

    void protectSetting(const QString& id) { m_protectedIds.insert(id); }
    bool isProtected(const QString& id) const { return m_protectedIds.contains(id); }
    // Re-stores secrets that an older version left in clear text (also under older keys) in sealed form.
    void sealClearSecrets();

protected Q_SLOTS:
    void changeSetting(const Setting& setting, QVariant value) override;
    void resetSetting(const Setting& setting) override;

protected:
    QVariant retrieveValue(const Setting& setting) const override;

private:
    // Sealing needs the key, which is read or made on the pool first; meanwhile a value set is this run's alone.
    void storeSealed(const Setting& setting, const QString& clear);
    void storeAwaitingSecrets();

    std::unique_ptr<SecretStore> m_secrets;
    QSet<QString> m_protectedIds;
    // Clear values set while the key is prepared, by setting id.
    QHash<QString, QString> m_awaitingKey;
};
