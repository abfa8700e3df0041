#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "FixtureSettings.h"
#include "SettingsPagesFixture.h"
#include "meta/MetaContext.h"
#include "minecraft/MinecraftInstance.h"
#include "net/NetContext.h"
#include "settings/INISettingsObject.h"
#include "tasks/DurableWrites.h"
#include "ui/instance/settings/GameSettingsServices.h"

// Global settings in a temporary data folder and one game instance beside them, with its instance.cfg
// readable as it lies on disk.
class GameSettingsFixture
{
public:
    explicit GameSettingsFixture(const QVariantMap& instanceValues = {})
    {
        QDir(m_instanceDir.path()).mkpath("minecraft");
        instance = std::make_unique<MinecraftInstance>(global.settings(), fixtureSettings(cfgPath()),
                                                       m_instanceDir.path(), m_net, m_metadata, nullptr);
        for (auto it = instanceValues.cbegin(); it != instanceValues.cend(); ++it)
            instance->settings()->set(it.key(), it.value());
    }

    ~GameSettingsFixture()
    {
        // Its last saves land before the folder goes.
        instance.reset();
        DurableWrites::waitForAll(10000);
    }
    Q_DISABLE_COPY_MOVE(GameSettingsFixture)

    GameSettingsServices services() const
    {
        GameSettingsServices result;
        result.globalSettings = global.settings();
        return result;
    }

    QString cfgPath() const { return QDir(m_instanceDir.path()).filePath("instance.cfg"); }
    // Once the saves asked for so far have landed: they are written on the pool.
    QString cfgText() const
    {
        DurableWrites::waitForAll(10000);
        QFile file(cfgPath());
        return file.open(QFile::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Keys written into the instance file, without their values.
    QStringList cfgKeys() const
    {
        QStringList keys;
        for (const QString& line : cfgText().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                keys.append(line.left(equals));
        }
        return keys;
    }

private:
    // Declared first so the instance is gone before its folder and the contexts it uses.
    QTemporaryDir m_instanceDir;
    Net::Context m_net;
    Meta::Context m_metadata{m_net};

public:
    SettingsPagesFixture global;
    std::unique_ptr<MinecraftInstance> instance;
};
