#pragma once

#include <QString>

class SettingsObject;

// Stores a secret typed into a settings page. The launcher's settings object seals protected keys before
// they reach the file; an empty value removes the entry (also under its older keys) instead of keeping an
// empty one around.
void storeSecretSetting(SettingsObject* settings, const QString& id, const QString& value);
