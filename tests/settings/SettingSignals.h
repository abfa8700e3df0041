/*
 * Collects the changes and resets a SettingsObject announces, in order and by setting id, for
 * tests to compare afterwards.
 */
#pragma once

#include <QList>
#include <QStringList>
#include <utility>

#include "settings/SettingsObject.h"

// Records what a registry announces; QSignalSpy cannot keep the setting references its signals carry.
struct SettingSignals
{
    // The connected lambdas hold `this`, so a recorder must stay where it was built for as long as
    // the registry may emit.
    explicit SettingSignals(SettingsObject& settings)
    {
        QObject::connect(&settings, &SettingsObject::SettingChanged, &settings,
                         [this](const Setting& setting, QVariant value) {
                             changes.append({setting.id(), value});
                         });
        QObject::connect(&settings, &SettingsObject::settingReset, &settings,
                         [this](const Setting& setting) { resets.append(setting.id()); });
    }

    QList<std::pair<QString, QVariant>> changes;
    QStringList resets;
};
