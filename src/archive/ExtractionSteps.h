#pragma once

#include <QMutex>
#include <QString>

#include "archive/ArchiveReader.h"
#include "archive/OvxZip.h"

namespace Platform {
class ConfinedFolder;
}

// The steps of an extraction walk, shared by the one-thread walk and the side-by-side one.
namespace OvxZip::ExtractionSteps {

// What the threads of one extraction share: the caller's hooks, called one at a time, and the count of bytes
// written against the volume's free space.
class Guard
{
public:
    Guard(const ExtractionHooks& hooks, QString root, QString target);

    bool cancelled();
    void entryRead();
    // Only for an entry further into the archive than any before it, so what the hook shows never goes back while
    // several threads write.
    void unpacking(qsizetype index, const QString& relativeName);
    // Asked before each block is written; false stops the write, with `stopReason` as its error.
    bool beforeBlock(qint64 size, QString& stopReason);
    // Whether beforeBlock() stopped a write.
    bool stopped();
    qint64 bytesWritten();
    // Counts from nothing again, after what was written is removed.
    void forgetWrites();

private:
    const ExtractionHooks& m_hooks;
    const QString m_root;
    const QString m_target;
    QMutex m_mutex;
    qint64 m_sinceCheck;
    qint64 m_available = 0;
    qint64 m_written = 0;
    qsizetype m_furthest = -1;
    bool m_stopped = false;
};

// The name an entry is placed under, after the hooks' renames.
struct NamedEntry
{
    QString name;
    bool isFolder = false;
};
NamedEntry nameEntry(ArchiveReader::File* file, const ExtractionHooks& hooks);

// The error that stops the walk at an entry placed nowhere or at a link the hooks refuse; empty when the
// entry can be written.
QString refusal(ArchiveReader::File* file,
                const ExtractionPlace& place,
                const ExtractionHooks& hooks,
                const QString& target);

// Writes a placed entry: plain files straight below the folder, everything else through the disk writer.
// `folder` forgets its kept folders when the disk writer wrote, as that may replace one.
bool writeEntry(ArchiveReader::File* file,
                const ExtractionPlace& place,
                bool isFolder,
                Platform::ConfinedFolder& folder,
                archive* diskWriter,
                const QString& root,
                const QString& prefix,
                Guard& guard);

// Removes every file an extraction that failed wrote, going on past one that cannot be removed; folders stay.
void removeWritten(const QStringList& written);

QString failedText(const ExtractionPlace& place, ArchiveReader::File* file);
QString unreadableText(const QString& archivePath);

}  // namespace OvxZip::ExtractionSteps
