/*
 * Writes a non-empty value under its id and resets the id otherwise.
 */
#include "SecretSetting.h"

#include "settings/SettingsObject.h"

void storeSecretSetting(SettingsObject* settings, const QString& id, const QString& value)
{
    if (value.isEmpty())
        settings->reset(id);
    else
        settings->set(id, value);
}
