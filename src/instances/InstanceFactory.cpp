#include "InstanceFactory.h"

#include <QMutex>
#include <QMutexLocker>

#include "instances/BaseInstance.h"
#include "instances/NullInstance.h"
#include "instances/PendingGameInstance.h"

namespace {
struct GameTypeRegistration
{
    QMutex mutex;
    InstanceFactory::Constructor constructor;
    InstanceFactory::LoadAndCheckTaskMaker loadAndCheck;
};

GameTypeRegistration& gameTypeRegistration()
{
    static GameTypeRegistration registration;
    return registration;
}
}  // namespace

namespace InstanceFactory {
void registerGameType(Constructor constructor, LoadAndCheckTaskMaker loadAndCheck)
{
    GameTypeRegistration& registration = gameTypeRegistration();
    QMutexLocker lock(&registration.mutex);
    registration.constructor = std::move(constructor);
    registration.loadAndCheck = std::move(loadAndCheck);
}

bool isGameType(const QString& instanceType)
{
    return instanceType.isEmpty() || instanceType == "OneSix";
}

std::unique_ptr<BaseInstance> create(const QString& instanceType,
                                     SettingsObject* globalSettings,
                                     std::unique_ptr<SettingsObject> settings,
                                     const QString& rootDir)
{
    if (!isGameType(instanceType))
        return std::make_unique<NullInstance>(globalSettings, std::move(settings), rootDir);
    Constructor constructor;
    {
        GameTypeRegistration& registration = gameTypeRegistration();
        QMutexLocker lock(&registration.mutex);
        constructor = registration.constructor;
    }
    if (constructor) {
        if (auto instance = constructor(globalSettings, std::move(settings), rootDir))
            return instance;
        qFatal("The registered game instance type returned no instance");
    }
    return std::make_unique<PendingGameInstance>(globalSettings, std::move(settings), rootDir);
}

Task::Ptr createLoadAndCheckTask(BaseInstance* instance)
{
    if (!instance || !isGameType(instance->instanceType()))
        return nullptr;
    LoadAndCheckTaskMaker maker;
    {
        GameTypeRegistration& registration = gameTypeRegistration();
        QMutexLocker lock(&registration.mutex);
        maker = registration.loadAndCheck;
    }
    return maker ? maker(instance) : nullptr;
}
}  // namespace InstanceFactory
