#pragma once

#include <QDir>
#include <memory>

#include "FixtureSettings.h"
#include "TestInstanceBase.h"
#include "settings/INISettingsObject.h"

// A game-like instance over a folder for dialog tests: its game folder is "minecraft" and its traits are
// whatever the test gives it.
class TestGameInstance final : public TestInstanceBase
{
public:
    TestGameInstance(SettingsObject* globalSettings, const QString& rootDir, QSet<QString> traits = {})
        : TestInstanceBase(globalSettings, fixtureSettings(QDir(rootDir).filePath("instance.cfg")), rootDir)
        , m_traits(std::move(traits))
    {}

    QString gameRoot() const override { return QDir(instanceRoot()).filePath("minecraft"); }
    QString modsRoot() const override { return QDir(gameRoot()).filePath("mods"); }
    QSet<QString> traits() const override { return m_traits; }

private:
    QSet<QString> m_traits;
};
