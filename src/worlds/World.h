#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include "filesystem/FileCopy.h"
#include "worlds/GameType.h"

// One saved world: a folder in an instance's worlds folder, or a zip archive holding a world somewhere
// inside. What the launcher shows of it comes from its level.dat.
class World
{
    Q_DECLARE_TR_FUNCTIONS(World)
public:
    explicit World(const QFileInfo& file);

    void repath(const QFileInfo& file);

    // Copies or extracts the world into a new folder below `to`, named after its level name and made unique;
    // a non-empty `name` other than the level name renames the copy. False (with errorString) when the copy
    // failed or the copy could not be renamed; in the latter case the copy stays, under the old name.
    // The copy's files are on disk before it is renamed, and its name in `to` before the install answers.
    bool install(const QString& to, const QString& name = QString());
    // Replaces the plain sync of an install's copied files, so a test can see when they reach the disk.
    void setCopiedFilesSync(FS::copy::CopiedFilesSync sync) { m_copiedFilesSync = std::move(sync); }
    // The last install made its copy but could not rename it.
    bool keptUnrenamedCopy() const { return m_keptUnrenamedCopy; }
    // Changes the level name in level.dat and renames the folder after it; folder worlds only. False with
    // errorString when refused.
    bool rename(const QString& newName);
    // Why the last install or rename failed, for the player.
    QString errorString() const { return m_error; }
    // Into the trash when it can be had, else removed; a linked world loses only its link.
    bool destroy();
    // The icon file stays; the list removes it on the pool.
    void forgetIcon() { m_iconFile = QString(); }
    bool isSymLinkUnder(const QString& instPath) const;
    bool isMoreThanOneHardLink() const;

    bool isValid() const { return m_isValid; }
    // What keeps a listed world from being renamed (its level.dat is too large to be read whole); empty when
    // nothing does.
    QString problem() const { return m_problem; }
    QString name() const { return m_actualName; }
    QString folderName() const { return m_folderName; }
    QFileInfo container() const { return m_containerFile; }
    QString iconFile() const { return m_iconFile; }
    QDateTime lastPlayed() const { return m_lastPlayed; }
    qint64 size() const { return m_size; }
    qint64 seed() const { return m_randomSeed; }
    GameType gameType() const { return m_gameType; }
    // For an archive: the folder inside it that holds level.dat, with its trailing "/".
    QString offsetPath() const { return m_containerOffsetPath; }
    void setSize(qint64 size) { m_size = size; }

private:
    void readFromZip();
    void readFromFS();
    void loadFromLevelDat(const QByteArray& data);
    bool isArchive() const;
    bool fail(const QString& error);

    QFileInfo m_containerFile;
    QString m_containerOffsetPath;
    QString m_folderName;
    QString m_actualName;
    QString m_iconFile;
    QDateTime m_levelDatTime;
    QDateTime m_lastPlayed;
    qint64 m_size = 0;
    qint64 m_randomSeed = 0;
    GameType m_gameType;
    bool m_isValid = false;
    QString m_problem;
    QString m_error;
    bool m_keptUnrenamedCopy = false;
    FS::copy::CopiedFilesSync m_copiedFilesSync;
};
