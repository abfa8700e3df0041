/*
 * Hands construction straight on to InertInstance and answers both description queries with fixed
 * translated text, whatever the settings hold.
 */
#include "PendingGameInstance.h"

PendingGameInstance::PendingGameInstance(SettingsObject* globalSettings,
                                         std::unique_ptr<SettingsObject> settings,
                                         const QString& rootDir)
    : InertInstance(globalSettings, std::move(settings), rootDir)
{}

QString PendingGameInstance::getStatusbarDescription()
{
    return tr("Minecraft instance - this launcher build cannot launch it yet");
}

// Neither pointer is read, which is why both stay unnamed and either may be null.
QStringList PendingGameInstance::verboseDescription(std::shared_ptr<AuthSession>, std::shared_ptr<MinecraftTarget>)
{
    return {tr("Game instance - this launcher build cannot launch it yet.")};
}
