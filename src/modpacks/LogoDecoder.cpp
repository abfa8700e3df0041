#include "LogoDecoder.h"

#include <QThreadPool>

#include "filesystem/ImageFile.h"
#include "tasks/PoolWork.h"

namespace Modpacks {

LogoDecoder::LogoDecoder(QObject* receiver, QSize bound) : m_receiver(receiver), m_bound(bound) {}

LogoDecoder::~LogoDecoder()
{
    for (QFuture<void>& decode : m_decodes)
        decode.waitForFinished();
}

void LogoDecoder::decode(const QString& path, std::function<void(QImage)> done)
{
    m_decodes.removeIf([](const QFuture<void>& decode) { return decode.isFinished(); });
    m_decodes.append(runOnPool(
        QThreadPool::globalInstance(), m_receiver, [path, bound = m_bound] { return read(path, bound); },
        [done = std::move(done)](QImage image) { done(std::move(image)); }));
}

QImage LogoDecoder::read(const QString& path, QSize bound)
{
    return FS::readImageFile(path, bound);
}

}  // namespace Modpacks
