#include "LegacyFTBPrivatePackManager.h"

#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "modpacks/ModpackLogging.h"
#include "tasks/DurableWrites.h"
#include "util/MainThreadCheck.h"

namespace LegacyFTB {
namespace {
void warnKeptUnreadable(const QString& codeFile)
{
    qCWarning(modpackLogC) << "Failed to write third party FTB pack codes to" << codeFile
                           << "- it could not be read, so it is kept as it is";
}
}  // namespace

struct PrivatePackManager::Read
{
    QStringList lines;
    bool read = false;
    // There but not readable.
    bool unreadable = false;
};

PrivatePackManager::PrivatePackManager(QString codeFile)
    : m_codeFile(std::move(codeFile)), m_queue(SerialPoolQueue::ofFolder(QFileInfo(m_codeFile).absolutePath()))
{}

PrivatePackManager::~PrivatePackManager()
{
    if (m_loading)
        saveAfterLoad();
    else
        save();
}

void PrivatePackManager::load(std::function<void()> loaded)
{
    m_loading = true;
    m_addedWhileLoading.clear();
    m_removedWhileLoading.clear();
    auto read = std::make_shared<Read>();
    m_read = read;
    m_queue.run(
        &m_answers,
        [codeFile = m_codeFile, read] {
            *read = readCodes(codeFile);
            return read->read;
        },
        [this, read, loaded = std::move(loaded)](bool) {
            takeRead(*read);
            if (loaded)
                loaded();
        });
}

QSet<QString> PrivatePackManager::laidOver(const Read& read, const QSet<QString>& added, const QSet<QString>& removed)
{
    QSet<QString> codes(read.lines.cbegin(), read.lines.cend());
    codes.unite(added);
    codes.subtract(removed);
    return codes;
}

void PrivatePackManager::takeRead(const Read& read)
{
    m_loading = false;
    m_read.reset();
    // A file that is there but cannot be read must not be replaced by the few codes added afterwards.
    m_unreadable = read.unreadable;
    if (!read.read)
        qCWarning(modpackLogC) << "Failed to read third party FTB pack codes from" << m_codeFile;
    m_changed = !m_addedWhileLoading.isEmpty() || !m_removedWhileLoading.isEmpty();
    m_packCodes = laidOver(read, m_addedWhileLoading, m_removedWhileLoading);
    m_addedWhileLoading.clear();
    m_removedWhileLoading.clear();
    save();
}

void PrivatePackManager::save() const
{
    if (!m_changed || m_loading)
        return;
    if (m_unreadable) {
        warnKeptUnreadable(m_codeFile);
        return;
    }
    // Written and synced on the queue; the writer logs a failure. The mark goes only once the newest codes have
    // landed, so a failed write is made again by the next save, at the latest when the store closes.
    m_queue.run(
        &m_answers,
        [codeFile = m_codeFile, bytes = codes().join('\n').toUtf8()] {
            return DurableWrites::writeHere(codeFile, bytes);
        },
        [this, asked = m_changes](bool landed) {
            if (landed && asked == m_changes)
                m_changed = false;
        });
}

void PrivatePackManager::saveAfterLoad() const
{
    if (m_addedWhileLoading.isEmpty() && m_removedWhileLoading.isEmpty())
        return;
    // Runs after the load's read on the queue, so the read is there; nobody hears the end, as the store goes.
    m_queue.run(
        nullptr, [codeFile = m_codeFile, read = m_read, added = m_addedWhileLoading, removed = m_removedWhileLoading] {
            if (read->unreadable) {
                warnKeptUnreadable(codeFile);
                return false;
            }
            const QSet<QString> codes = laidOver(*read, added, removed);
            return DurableWrites::writeHere(codeFile, QStringList(codes.cbegin(), codes.cend()).join('\n').toUtf8());
        });
}

bool PrivatePackManager::add(const QString& code)
{
    if (!FS::ConfinedPath::isOneName(code))
        return false;
    m_packCodes.insert(code);
    if (m_loading) {
        m_addedWhileLoading.insert(code);
        m_removedWhileLoading.remove(code);
    }
    markChanged();
    save();
    return true;
}

void PrivatePackManager::markChanged()
{
    m_changed = true;
    ++m_changes;
}

void PrivatePackManager::remove(const QString& code)
{
    m_packCodes.remove(code);
    if (m_loading) {
        m_removedWhileLoading.insert(code);
        m_addedWhileLoading.remove(code);
    }
    markChanged();
    save();
}

PrivatePackManager::Read PrivatePackManager::readCodes(const QString& codeFile)
{
    MainThreadCheck::warnIfMain("reading the private pack codes");
    Read result;
    try {
        result.lines = QString::fromUtf8(FS::read(codeFile)).split('\n', Qt::SkipEmptyParts);
        result.read = true;
    } catch (const FS::FileSystemException&) {
        result.unreadable = QFileInfo::exists(codeFile);
    }
    return result;
}

}  // namespace LegacyFTB
