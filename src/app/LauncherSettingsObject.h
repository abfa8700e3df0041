#pragma once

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

    void protectSetting(const QString& id) { m_protectedIds.insert(id); }
    bool isProtected(const QString& id) const { return m_protectedIds.contains(id); }
    // Re-stores secrets that an older version left in clear text (also under older keys) in sealed form.
    void sealClearSecrets();

protected Q_SLOTS:
    void changeSetting(const Setting& setting, QVariant value) override;

protected:
    QVariant retrieveValue(const Setting& setting) const override;

private:
    std::unique_ptr<SecretStore> m_secrets;
    QSet<QString> m_protectedIds;
};
