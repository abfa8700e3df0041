/*
 * Keeps the save format and folder name, each call locking for itself, so setting both is two
 * separate steps for a reader on another thread. Validity depends on the format alone.
 */
#include "WorldSave.h"

#include <QMutexLocker>

WorldSave::WorldSave(QObject* parent) : Resource(parent) {}

WorldSave::WorldSave(const QFileInfo& file) : Resource(file) {}

void WorldSave::setSaveFormat(WorldSaveFormat format)
{
    QMutexLocker lock(&m_dataLock);
    m_saveFormat = format;
}

void WorldSave::setSaveDirName(const QString& name)
{
    QMutexLocker lock(&m_dataLock);
    m_saveDirName = name;
}

WorldSaveFormat WorldSave::saveFormat() const
{
    QMutexLocker lock(&m_dataLock);
    return m_saveFormat;
}

QString WorldSave::saveDirName() const
{
    QMutexLocker lock(&m_dataLock);
    return m_saveDirName;
}

bool WorldSave::valid() const
{
    // The getter takes the lock, which is not recursive, so it must not be held here.
    return saveFormat() != WorldSaveFormat::INVALID;
}
