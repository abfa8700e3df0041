#pragma once

#include <QString>
#include <QStringList>
#include <utility>

// Where a game instance keeps its files: the instance folder, and the game folder inside it with the folders
// the game reads. Which name the game folder has is looked up once by the owner and handed in.
class GameFolders
{
public:
    GameFolders(QString instanceRoot, bool hiddenGameFolder)
        : m_instanceRoot(std::move(instanceRoot)), m_hiddenGameFolder(hiddenGameFolder)
    {}

    // Whether the game folder is ".minecraft": only that one exists. Disk work.
    static bool usesHiddenGameFolder(const QString& instanceRoot);

    // "minecraft", or ".minecraft" when only that one exists.
    QString gameRoot() const;

    // In the instance folder, absolute: they need no look at the game folder.
    static QString natives(const QString& instanceRoot);
    static QString localLibraries(const QString& instanceRoot);
    static QString jarMods(const QString& instanceRoot);

    // In the game folder.
    QString bin() const;
    QString mods() const;
    QString coreMods() const;
    QString nilMods() const;
    QString resourcePacks() const;
    QString texturePacks() const;
    QString shaderPacks() const;
    QString config() const;
    QString lib() const;
    QString worlds() const;
    QString resources() const;
    // The game's own logs first, so the log a player looks for (latest.log) is the one shown at first.
    QStringList logSearchPaths() const;

private:
    QString inGame(const QString& name) const;

    QString m_instanceRoot;
    bool m_hiddenGameFolder;
};
