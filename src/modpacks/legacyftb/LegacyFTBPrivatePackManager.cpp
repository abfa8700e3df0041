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
    // Written and synced on the pool; the writer logs a failure.
    DurableWrites::write(m_codeFile, codes().join('\n').toUtf8());
    m_changed = false;
}

bool PrivatePackManager::add(const QString& code)
{
    if (!FS::ConfinedPath::isOneName(code))
        return false;
    m_packCodes.insert(code);
    m_changed = true;
    save();
    return true;
}

void PrivatePackManager::remove(const QString& code)
{
    m_packCodes.remove(code);
    m_changed = true;
    save();
}

}  // namespace LegacyFTB
