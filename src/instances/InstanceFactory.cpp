/*
 * Picks the class of an instance from its type string. An unknown type gives a NullInstance before
 * the constructor handed in is looked at; a game type goes to that constructor, or to the
 * placeholder when it is empty.
 */
#include "InstanceFactory.h"

#include "instances/BaseInstance.h"
#include "instances/NullInstance.h"
#include "instances/PendingGameInstance.h"

namespace InstanceFactory {
bool isGameType(const QString& instanceType)
{
    return instanceType.isEmpty() || instanceType == "OneSix";
}

std::unique_ptr<BaseInstance> create(const Constructor& gameType,
                                     const QString& instanceType,
                                     SettingsObject* globalSettings,
                                     std::unique_ptr<SettingsObject> settings,
                                     const QString& rootDir)
{
    if (!isGameType(instanceType))
        return std::make_unique<NullInstance>(globalSettings, std::move(settings), rootDir);
    if (gameType) {
        if (auto instance = gameType(globalSettings, std::move(settings), rootDir))
            return instance;
        // Ends the program: the settings were moved into the failed call, so the placeholder below
        // could not take over.
        qFatal("The game instance type returned no instance");
    }
    return std::make_unique<PendingGameInstance>(globalSettings, std::move(settings), rootDir);
}
}  // namespace InstanceFactory
