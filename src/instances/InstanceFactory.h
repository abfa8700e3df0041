#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class BaseInstance;
class SettingsObject;

// Chooses the class of an instance from its "InstanceType". The game instance type lives in another area
// and is handed in by whoever loads instances; without it, game instances load as PendingGameInstance. Any
// other type loads as NullInstance.
namespace InstanceFactory {
using Constructor = std::function<std::unique_ptr<BaseInstance>(SettingsObject* globalSettings,
                                                                std::unique_ptr<SettingsObject> settings,
                                                                const QString& rootDir)>;
// A look the game type takes at an instance folder before its object is made, on a pool thread; the answer goes
// to the instance's takeFolderLook.
using FolderLook = std::function<QVariant(const QString& rootDir)>;

bool isGameType(const QString& instanceType);
// Never null: unknown types give a NullInstance. `gameType` serves "OneSix" and the empty type; empty, the
// placeholder does. Safe to call from any thread while `gameType` is not changed.
std::unique_ptr<BaseInstance> create(const Constructor& gameType,
                                     const QString& instanceType,
                                     SettingsObject* globalSettings,
                                     std::unique_ptr<SettingsObject> settings,
                                     const QString& rootDir);
}  // namespace InstanceFactory
