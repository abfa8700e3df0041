#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <stop_token>

// A file written beside its target and put in the target's place on commit, so readers see the old file or the
// whole new one. Where the file system allows it a small file has no name until the commit, so an interrupted
// write leaves nothing behind and the commit is a single link; otherwise, and to replace an existing target, it
// goes through a temporary name that carries the save prefix (target path and a dot), so folder scans skip it. Unlike
// QSaveFile it can leave the data unsynced, for files whose durability something else vouches for (the download cache
// syncs before its index records them).
class StagedFile final : public QFile
{
    Q_OBJECT
public:
    enum class Sync { BeforeRename, Never };

    StagedFile(const QString& target, Sync sync);
    ~StagedFile() override;

    // Before open(): the file is readable and writable by its owner alone from its creation on, before any
    // byte is in it, for files that hold secrets.
    void setOwnerOnly() { m_ownerOnly = true; }
    // Creates the temporary file; only write-only opening is supported.
    bool open(OpenMode mode) override;
    // As open(WriteOnly), making the target's folder first when the file cannot be created without it.
    bool openMakingFolder();
    // Closes the file and puts it in the target's place; false (with errorString) leaves the target as it was
    // and the written file gone. The same as finishWriting() followed by publish().
    bool commit();
    // Hands everything written to the system; the file stays open and unpublished. False (with errorString)
    // when a write failed.
    bool finishWriting();
    // After finishWriting(): syncs when asked to, then puts the file in the target's place, as commit() does.
    // It touches nothing but the file and its folder, so a worker thread may do it while the owner waits.
    bool publish();
    // As publish(), for a file whose whole file system was synced after finishWriting(): no sync of its own.
    bool publishSynced();
    // After finishWriting(): which file system holds the file (0 when unknown), and a sync of all of it, which
    // puts this and every other file written there so far on disk at once.
    quint64 fileSystem() const;
    bool syncFileSystem();
    // After finishWriting(): startWriteback() has the system start writing the data to disk without waiting;
    // syncData() puts it on disk and waits (false, with errorString, when it could not), after which the file is
    // published with publishSynced(). Files started together before any is synced share the disk's waits.
    void startWriteback();
    bool syncData();
    // Drops what was written.
    void cancelWriting();
    QString target() const { return m_target; }

    // What the staged files of this process have written that no sync of theirs has put on disk yet: of the data
    // the machine holds unwritten, this much is the process's own.
    static qint64 unsyncedBytes();

    // A fresh random tag of the shape this class puts after a target's name and a dot for its temporary file;
    // other writers that copy beside a target and rename use it too, so their leftovers are swept alike.
    static QString scratchTag();

    // Removes, anywhere below `folder`, the temporary files that writes cut off by a process end left behind:
    // those last written before `writtenBefore`, so writes of this process are left alone. Returns how many.
    static int removeLeftovers(const QString& folder, const QDateTime& writtenBefore);
    // As removeLeftovers(), for folders that also hold the player's files: only names of the very shape this
    // class gives its temporary files are removed, links are neither removed nor followed, and the walk ends
    // early when `stop` is asked to.
    static int removeScratchLeftovers(const QString& folder,
                                      const QDateTime& writtenBefore,
                                      const std::stop_token& stop = {});

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool publish(bool syncFirst);
    bool openUnnamed();
    bool openNamed();
    // Gives the unnamed file the target's name, or a temporary one when a target stands there.
    bool nameUnnamed();
    bool giveTemporaryName();
    bool renameOverTarget();
    QString randomName() const;
    bool isUnnamed() const { return m_temporaryName.isEmpty(); }
    void discardTemporary();
    void forgetUnsynced();

    QString m_target;
    QString m_prefix;
    Sync m_sync;
    bool m_ownerOnly = false;
    bool m_open = false;
    // Empty while the open file has no name yet.
    QString m_temporaryName;
    // Written since the file's last sync; part of unsyncedBytes().
    qint64 m_unsynced = 0;
};
