#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tasks/SerialPoolQueue.h"

namespace LegacyFTB {

// The user's private pack codes, one a line in a UTF-8 file. Every change is written at once (atomically),
// so a crash loses nothing. The file is read and written on its folder's serial queue, so a read never passes a
// write asked before it, even one of a store that went.
class PrivatePackManager final
{
public:
    // The default file is relative to the current folder, which is the data folder.
    explicit PrivatePackManager(QString codeFile = "private_packs.txt");
    // Saves; a store that goes while its load runs leaves the changes made meanwhile to the queue, which lays
    // them over what the load read and writes them.
    ~PrivatePackManager();
    Q_DISABLE_COPY_MOVE(PrivatePackManager)

    // Reads the file on the pool, then replaces the codes by those of the file, keeping the changes made
    // meanwhile, and runs `loaded` unless the store went first. A file that cannot be read leaves none.
    void load(std::function<void()> loaded = {});
    bool isLoading() const { return m_loading; }
    // Writes the codes when they changed since the last load or the last save that landed; a failure is logged
    // and keeps them marked. While a load runs the write waits for it, as the file's codes are not known yet.
    void save() const;
    // False, storing nothing, for a code that is not one plain name.
    bool add(const QString& code);
    void remove(const QString& code);
    QStringList codes() const { return QStringList(m_packCodes.cbegin(), m_packCodes.cend()); }
    QString codeFile() const { return m_codeFile; }

private:
    struct Read;
    // Off the GUI thread.
    static Read readCodes(const QString& codeFile);
    // What `read` holds with the changes made while it ran.
    static QSet<QString> laidOver(const Read& read, const QSet<QString>& added, const QSet<QString>& removed);
    void markChanged();
    void takeRead(const Read& read);
    // The changes made while loading, for the queue to write once the read is done.
    void saveAfterLoad() const;

    QSet<QString> m_packCodes;
    QString m_codeFile;
    // Asked for by the const save(); a handle on the folder's shared queue.
    mutable SerialPoolQueue m_queue;
    // Changed since the last load or since the last save that landed.
    mutable bool m_changed = false;
    // Counts the changes, so a write that lands clears the mark only when no change came after it was asked.
    quint64 m_changes = 0;
    bool m_unreadable = false;
    bool m_loading = false;
    // The changes made while a load runs, laid over what it read.
    QSet<QString> m_addedWhileLoading;
    QSet<QString> m_removedWhileLoading;
    // Filled by the load's read on the queue, before any change asked after it runs.
    std::shared_ptr<Read> m_read;
    // Hears how the reads and writes end; those still going when the store closes are heard by nobody.
    mutable QObject m_answers;
};

}  // namespace LegacyFTB
