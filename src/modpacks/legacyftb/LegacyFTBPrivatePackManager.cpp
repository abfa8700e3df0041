#include "LegacyFTBPrivatePackManager.h"

#include <QFileInfo>

#include "filesystem/ConfinedPath.h"
#include "filesystem/FileIO.h"
#include "modpacks/ModpackLogging.h"
#include "tasks/DurableWrites.h"

namespace LegacyFTB {

PrivatePackManager::PrivatePackManager(QString codeFile) : m_codeFile(std::move(codeFile)) {}

PrivatePackManager::~PrivatePackManager()
{
    save();
}

void PrivatePackManager::load()
{
    try {
        const QStringList lines = QString::fromUtf8(FS::read(m_codeFile)).split('\n', Qt::SkipEmptyParts);
        m_packCodes = QSet<QString>(lines.cbegin(), lines.cend());
        m_changed = false;
        m_unreadable = false;
    } catch (const FS::FileSystemException&) {
        m_packCodes.clear();
        // A file that is there but cannot be read must not be replaced by the few codes added afterwards.
        m_unreadable = QFileInfo::exists(m_codeFile);
        qCWarning(modpackLogC) << "Failed to read third party FTB pack codes from" << m_codeFile;
    }
}

void PrivatePackManager::save() const
{
    if (!m_changed)
        return;
    if (m_unreadable) {
        qCWarning(modpackLogC) << "Failed to write third party FTB pack codes to" << m_codeFile
                               << "- it could not be read, so it is kept as it is";
        return;
    }
    // Written and synced on the pool; the writer logs a failure. The mark goes only once the newest codes have
    // landed, so a failed write is made again by the next save, at the latest when the store closes.
    DurableWrites::write(m_codeFile, codes().join('\n').toUtf8(), &m_writes, [this, asked = m_changes](bool landed) {
        if (landed && asked == m_changes)
            m_changed = false;
    });
}

bool PrivatePackManager::add(const QString& code)
{
    if (!FS::ConfinedPath::isOneName(code))
        return false;
    m_packCodes.insert(code);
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
    markChanged();
    save();
}

}  // namespace LegacyFTB
