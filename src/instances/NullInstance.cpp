/*
 * Marks the instance's version broken at construction and answers the status bar with one fixed,
 * translatable text.
 */
#include "NullInstance.h"

NullInstance::NullInstance(SettingsObject* globalSettings,
                           std::unique_ptr<SettingsObject> settings,
                           const QString& rootDir)
    : InertInstance(globalSettings, std::move(settings), rootDir)
{
    // Called in the body, as the base class must be built before its setter can run.
    setVersionBroken(true);
}

QString NullInstance::getStatusbarDescription()
{
    return tr("Unknown instance type");
}
