#include "LegacyFTBPrivatePackManager.h"

#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "modpacks/ModpackLogging.h"
#include "tasks/DurableWrites.h"
#include "tasks/GuardedPoolRun.h"
#include "util/MainThreadCheck.h"

namespace LegacyFTB {

struct PrivatePackManager::Read
{
    QStringList lines;
    bool read = false;
    // There but not readable.
    bool unreadable = false;
};

PrivatePackManager::PrivatePackManager(QString codeFile) : m_codeFile(std::move(codeFile)) {}

PrivatePackManager::~PrivatePackManager()
{
    save();
}

void PrivatePackManager::load(std::function<void()> loaded)
{
    m_loading = true;
    m_addedWhileLoading.clear();
    m_removedWhileLoading.clear();
    runOnPoolFor(
        &m_answers, [codeFile = m_codeFile] { return readCodes(codeFile); },
        [this, loaded = std::move(loaded)](Read read) {
            takeRead(std::move(read));
            if (loaded)
                loaded();
        });
}

void PrivatePackManager::takeRead(Read read)
{
    m_loading = false;
    m_packCodes = QSet<QString>(read.lines.cbegin(), read.lines.cend());
    // A file that is there but cannot be read must not be replaced by the few codes added afterwards.
    m_unreadable = read.unreadable;
    if (!read.read)
        qCWarning(modpackLogC) << "Failed to read third party FTB pack codes from" << m_codeFile;
    const bool changedMeanwhile = !m_addedWhileLoading.isEmpty() || !m_removedWhileLoading.isEmpty();
    m_packCodes.unite(m_addedWhileLoading);
    m_packCodes.subtract(m_removedWhileLoading);
    m_addedWhileLoading.clear();
    m_removedWhileLoading.clear();
    m_changed = changedMeanwhile;
    save();
}

void PrivatePackManager::save() const
{
    if (!m_changed || m_loading)
        return;
    if (m_unreadable) {
        qCWarning(modpackLogC) << "Failed to write third party FTB pack codes to" << m_codeFile
                               << "- it could not be read, so it is kept as it is";
        return;
    }
    // Written and synced on the pool; the writer logs a failure. The mark goes only once the newest codes have
    // landed, so a failed write is made again by the next save, at the latest when the store closes.
    DurableWrites::write(m_codeFile, codes().join('\n').toUtf8(), &m_answers, [this, asked = m_changes](bool landed) {
        if (landed && asked == m_changes)
            m_changed = false;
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
