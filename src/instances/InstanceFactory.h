#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "tasks/Task.h"

class BaseInstance;
class SettingsObject;

// Chooses the class of an instance from its "InstanceType". The game instance type lives in another area
// and registers itself here at start-up; until it does, game instances load as PendingGameInstance. Any
// other type loads as NullInstance.
namespace InstanceFactory {
using Constructor = std::function<std::unique_ptr<BaseInstance>(SettingsObject* globalSettings,
                                                                std::unique_ptr<SettingsObject> settings,
                                                                const QString& rootDir)>;
// Reloads a new game instance's component list before its game files are downloaded.
using LoadAndCheckTaskMaker = std::function<Task::Ptr(BaseInstance* instance)>;

// Serves "OneSix" and the empty type. An empty constructor brings the placeholder back.
void registerGameType(Constructor constructor, LoadAndCheckTaskMaker loadAndCheck = {});

bool isGameType(const QString& instanceType);
// Never null: unknown types give a NullInstance. Safe to call from any thread.
std::unique_ptr<BaseInstance> create(const QString& instanceType,
                                     SettingsObject* globalSettings,
                                     std::unique_ptr<SettingsObject> settings,
                                     const QString& rootDir);
// Null when the instance's type brings no such step.
Task::Ptr createLoadAndCheckTask(BaseInstance* instance);
}  // namespace InstanceFactory
