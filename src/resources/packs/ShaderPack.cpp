/*
 * Holds the format found for a shader pack behind a lock, so it can be set on one thread and read
 * on another; the pack stays invalid until VALID is set.
 */
#include "ShaderPack.h"

#include <QMutexLocker>

ShaderPack::ShaderPack(QObject* parent) : Resource(parent) {}

ShaderPack::ShaderPack(const QFileInfo& file) : Resource(file) {}

void ShaderPack::setPackFormat(ShaderPackFormat format)
{
    QMutexLocker lock(&m_dataLock);
    m_packFormat = format;
}

ShaderPackFormat ShaderPack::packFormat() const
{
    QMutexLocker lock(&m_dataLock);
    return m_packFormat;
}

bool ShaderPack::valid() const
{
    return packFormat() != ShaderPackFormat::INVALID;
}
