#include "StagedFile.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/Installed.h"
#include "base/SavePathRegistry.h"
#include "filesystem/FileIO.h"
#include "filesystem/StdPath.h"
#include "platform/FileFacts.h"
#include "platform/UnnamedFile.h"
#include "util/MainThreadCheck.h"

namespace {
constexpr int g_nameAttempts = 16;
// Some file systems (ext4) pay on every write that grows an unnamed file; past this size it takes a name.
constexpr qint64 g_unnamedSizeLimit = 1024 * 1024;
std::atomic<qint64> g_unsyncedBytes = 0;
// A scratch name is the target's name, a dot and a random 64-bit number in base 36, padded to thirteen places.
constexpr qsizetype g_scratchSuffixLength = 13;

// Words and numbers a player puts after a name ("disabled", "backup", a time stamp) lack digits or letters.
bool isScratchSuffix(QStringView suffix)
{
    bool digit = false;
    bool letter = false;
    for (const QChar c : suffix) {
        digit = digit || (c >= u'0' && c <= u'9');
        letter = letter || (c >= u'a' && c <= u'z');
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z'))
            return false;
    }
    return suffix.size() == g_scratchSuffixLength && digit && letter;
}

bool isScratchName(QStringView name)
{
    const qsizetype dot = name.size() - g_scratchSuffixLength - 1;
    return dot > 0 && name.at(dot) == u'.' && isScratchSuffix(name.sliced(dot + 1));
}
}  // namespace

qint64 StagedFile::unsyncedBytes()
{
    return g_unsyncedBytes.load(std::memory_order_relaxed);
}

StagedFile::StagedFile(const QString& target, Sync sync)
    : m_target(target), m_prefix(QFileInfo(target).absoluteFilePath() + "."), m_sync(sync)
{
    if (auto* registry = Installed<SavePathRegistry>::get())
        registry->addQSavePath(m_prefix);
}

StagedFile::~StagedFile()
{
    discardTemporary();
    if (auto* registry = Installed<SavePathRegistry>::get())
        registry->removeQSavePath(m_prefix);
}

bool StagedFile::open(OpenMode mode)
{
    if (m_open || (mode & ReadOnly) || !(mode & WriteOnly)) {
        setErrorString(tr("A staged file can only be opened once, for writing"));
        return false;
    }
    m_open = openUnnamed() || openNamed();
    return m_open;
}

bool StagedFile::openMakingFolder()
{
    // The folder usually exists already. Another thread may be making the same folder, so one that exists by
    // now is no reason to give up.
    if (open(WriteOnly))
        return true;
    return FS::ensureFilePathExists(m_target) && open(WriteOnly);
}

bool StagedFile::openUnnamed()
{
    const int descriptor = Platform::createUnnamedFile(QFileInfo(m_prefix).absolutePath());
    if (descriptor < 0)
        return false;
    setFileName(QString());
    // Nobody else can open a file without a name, and it keeps its mode when it takes one.
    if (QFile::open(descriptor, WriteOnly, AutoCloseHandle) && (!m_ownerOnly || setPermissions(ReadOwner | WriteOwner)))
        return true;
    if (isOpen()) {
        // The descriptor goes with the file.
        QFile::close();
        return false;
    }
    Platform::discardUnnamedFile(descriptor);
    return false;
}

bool StagedFile::openNamed()
{
    // NewOnly never reuses a name: a leftover from a crash, or a file someone else is writing.
    for (int attempt = 0; attempt < g_nameAttempts; ++attempt) {
        m_temporaryName = randomName();
        setFileName(m_temporaryName);
        const bool opened =
            m_ownerOnly ? QFile::open(WriteOnly | NewOnly, ReadOwner | WriteOwner) : QFile::open(WriteOnly | NewOnly);
        if (opened)
            return true;
        if (!QFile::exists(m_temporaryName))
            break;
    }
    m_temporaryName.clear();
    return false;
}

QString StagedFile::scratchTag()
{
    // Drawn again, one time in seventy, until it has the shape the start-up sweep looks for.
    for (;;) {
        const QString random =
            QString::number(QRandomGenerator::global()->generate64(), 36).rightJustified(g_scratchSuffixLength, u'0');
        if (isScratchSuffix(random))
            return random;
    }
}

QString StagedFile::randomName() const
{
    return m_prefix + scratchTag();
}

int StagedFile::removeLeftovers(const QString& folder, const QDateTime& writtenBefore)
{
    // Among the libraries every file is a download, so the names of earlier versions go too: the number unpadded,
    // which but for one in millions has eight digits or more and a letter among them; the target has an extension.
    static const QRegularExpression leftover(QStringLiteral("^[^/]+\\.[^./]+\\.(?=[0-9]*[a-z])[0-9a-z]{8,13}$"));
    int removed = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QFileInfo info = files.fileInfo();
        if (leftover.match(files.fileName()).hasMatch() && !info.isSymLink() && info.lastModified() < writtenBefore &&
            QFile::remove(path))
            ++removed;
    }
    return removed;
}

int StagedFile::removeScratchLeftovers(const QString& folder,
                                       const QDateTime& writtenBefore,
                                       const std::stop_token& stop)
{
    int removed = 0;
    // Links are listed but never followed, so the walk stays below the folder.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext() && !stop.stop_requested()) {
        const QString path = files.next();
        if (!isScratchName(files.fileName()))
            continue;
        const QFileInfo info = files.fileInfo();
        // A copy placed for a rename may carry its source's older time; its change time is when it was made.
        const bool earlier = info.lastModified() < writtenBefore && info.metadataChangeTime() < writtenBefore;
        if (!info.isSymLink() && info.isFile() && earlier && QFile::remove(path))
            ++removed;
    }
    return removed;
}

qint64 StagedFile::writeData(const char* data, qint64 length)
{
    // Tried once, by the write that crosses the limit; a file that cannot take a name stays unnamed.
    const qint64 written = pos();
    if (isUnnamed() && written <= g_unnamedSizeLimit && written + length > g_unnamedSizeLimit)
        giveTemporaryName();
    const qint64 result = QFile::writeData(data, length);
    if (result > 0) {
        m_unsynced += result;
        g_unsyncedBytes.fetch_add(result, std::memory_order_relaxed);
    }
    return result;
}

bool StagedFile::commit()
{
    return finishWriting() && publish();
}

bool StagedFile::finishWriting()
{
    if (!m_open) {
        setErrorString(tr("Nothing was written"));
        return false;
    }
    if (flush() && error() == NoError)
        return true;
    discardTemporary();
    return false;
}

bool StagedFile::publish()
{
    return publish(m_sync == Sync::BeforeRename);
}

bool StagedFile::publishSynced()
{
    return publish(false);
}

quint64 StagedFile::fileSystem() const
{
    return m_open ? Platform::fileSystemOf(handle()) : 0;
}

bool StagedFile::syncFileSystem()
{
    MainThreadCheck::warnIfMain("a sync of a file system");
    if (m_open && Platform::syncFileSystemOf(handle())) {
        forgetUnsynced();
        return true;
    }
    setErrorString(tr("Could not write the file to disk"));
    return false;
}

void StagedFile::startWriteback()
{
    if (m_open)
        Platform::startWritingData(handle());
}

bool StagedFile::syncData()
{
    MainThreadCheck::warnIfMain("a sync of a file");
    if (m_open && Platform::syncFileData(handle())) {
        forgetUnsynced();
        return true;
    }
    setErrorString(tr("Could not write the file to disk"));
    return false;
}

bool StagedFile::publish(bool syncFirst)
{
    if (!m_open) {
        setErrorString(tr("Nothing was written"));
        return false;
    }
    bool ok = !syncFirst || syncData();
    if (ok && isUnnamed())
        ok = nameUnnamed();
    QFile::close();
    if (ok && !isUnnamed())
        ok = renameOverTarget();
    // What took the target's place is no longer ours to remove.
    if (ok)
        m_temporaryName.clear();
    discardTemporary();
    return ok;
}

bool StagedFile::nameUnnamed()
{
    QString error;
    switch (Platform::nameUnnamedFile(handle(), m_target, &error)) {
        case Platform::NameResult::Named:
            return true;
        case Platform::NameResult::TargetExists:
            // Replaced by a rename once the file is closed.
            return giveTemporaryName();
        case Platform::NameResult::Failed:
            break;
    }
    setErrorString(error);
    return false;
}

bool StagedFile::giveTemporaryName()
{
    QString error;
    for (int attempt = 0; attempt < g_nameAttempts; ++attempt) {
        const QString name = randomName();
        switch (Platform::nameUnnamedFile(handle(), name, &error)) {
            case Platform::NameResult::Named:
                m_temporaryName = name;
                return true;
            case Platform::NameResult::TargetExists:
                continue;
            case Platform::NameResult::Failed:
                setErrorString(error);
                return false;
        }
    }
    setErrorString(tr("Could not find a free temporary name"));
    return false;
}

bool StagedFile::renameOverTarget()
{
    std::error_code error;
    std::filesystem::rename(FS::toStdPath(m_temporaryName), FS::toStdPath(m_target), error);
    if (error)
        setErrorString(FS::systemErrorText(error));
    return !error;
}

void StagedFile::cancelWriting()
{
    discardTemporary();
}

void StagedFile::discardTemporary()
{
    forgetUnsynced();
    if (!m_open)
        return;
    // The close frees an unnamed file, the removal a named one: either may wait on the disk. A published file
    // is closed and its temporary name taken already.
    if (QFile::isOpen() || !m_temporaryName.isEmpty())
        MainThreadCheck::warnIfMain("dropping a staged file");
    QFile::close();
    if (!isUnnamed())
        QFile::remove(m_temporaryName);
    m_open = false;
    m_temporaryName.clear();
}

void StagedFile::forgetUnsynced()
{
    g_unsyncedBytes.fetch_sub(std::exchange(m_unsynced, 0), std::memory_order_relaxed);
}
