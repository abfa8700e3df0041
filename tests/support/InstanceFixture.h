#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "instances/InstanceFactory.h"

class BaseInstance;
class SettingsObject;

// A temporary data folder with an instances folder and global settings that hold every launcher-wide key
// an instance mirrors, with the launcher's defaults.
class InstanceFixture
{
public:
    InstanceFixture();
    ~InstanceFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString dataPath() const { return m_dir.path(); }
    QString instancesPath() const;
    SettingsObject* globalSettings() const { return m_global.get(); }

    // An instance folder with an "instance.cfg" holding `values`; returns the folder's path.
    QString makeInstance(const QString& id, const QVariantMap& values = {}) const;
    // Loads the folder the way the instance list does, game instances with `gameType`.
    std::unique_ptr<BaseInstance> loadInstance(const QString& id,
                                               const InstanceFactory::Constructor& gameType = {}) const;
    // Hands the instance the look at its folder the instance list takes on the pool, as fixture work.
    static void takeFolderLook(BaseInstance& instance);
    // The keys "instance.cfg" holds on disk right now.
    QVariantMap configOnDisk(const QString& id) const;

    static void registerInstanceGlobals(SettingsObject* settings);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsObject> m_global;
};
