/*
 * Builds the paths of an instance's folders from two stored values: the instance folder and the
 * choice of name for the game folder. usesHiddenGameFolder finds that choice on disk, away from
 * the main thread, and the constructor takes the result; after that the getters join strings
 * without checking that a folder exists. Paths inside the game folder go through inGame and
 * gameRoot, so they all follow the same choice.
 */
#include "GameFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "filesystem/PathUtils.h"
#include "util/MainThreadCheck.h"

bool GameFolders::usesHiddenGameFolder(const QString& instanceRoot)
{
    MainThreadCheck::warnIfMain("game folder look");
    // With both folders present, or neither, the answer is false and "minecraft" is used.
    return QFileInfo::exists(FS::PathCombine(instanceRoot, ".minecraft")) &&
           !QFileInfo::exists(FS::PathCombine(instanceRoot, "minecraft"));
}

QString GameFolders::gameRoot() const
{
    return FS::PathCombine(m_instanceRoot, m_hiddenGameFolder ? ".minecraft" : "minecraft");
}

QString GameFolders::natives(const QString& instanceRoot)
{
    // A relative instance folder is resolved against the current folder of the process.
    return QDir(FS::PathCombine(instanceRoot, "natives")).absolutePath();
}

QString GameFolders::localLibraries(const QString& instanceRoot)
{
    return QDir(FS::PathCombine(instanceRoot, "libraries")).absolutePath();
}

QString GameFolders::jarMods(const QString& instanceRoot)
{
    return QDir(FS::PathCombine(instanceRoot, "jarmods")).absolutePath();
}

QString GameFolders::inGame(const QString& name) const
{
    return FS::PathCombine(gameRoot(), name);
}

QString GameFolders::bin() const
{
    return inGame("bin");
}

QString GameFolders::mods() const
{
    return inGame("mods");
}

QString GameFolders::coreMods() const
{
    return inGame("coremods");
}

QString GameFolders::nilMods() const
{
    return inGame("nilmods");
}

QString GameFolders::resourcePacks() const
{
    return inGame("resourcepacks");
}

QString GameFolders::texturePacks() const
{
    return inGame("texturepacks");
}

QString GameFolders::shaderPacks() const
{
    return inGame("shaderpacks");
}

QString GameFolders::config() const
{
    return inGame("config");
}

QString GameFolders::lib() const
{
    return inGame("lib");
}

QString GameFolders::worlds() const
{
    return inGame("saves");
}

QString GameFolders::resources() const
{
    return inGame("resources");
}

QStringList GameFolders::logSearchPaths() const
{
    const QString game = gameRoot();
    return {FS::PathCombine(game, "logs"), FS::PathCombine(game, "crash-reports"), game};
}
