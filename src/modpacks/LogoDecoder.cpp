#include "LogoDecoder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "filesystem/ImageFile.h"
#include "platform/WorkPool.h"
#include "tasks/PoolWork.h"

namespace Modpacks {

LogoDecoder::LogoDecoder(QObject* receiver, QSize bound) : m_receiver(receiver), m_bound(bound) {}

void LogoDecoder::decode(const QString& path, std::function<void(QImage)> done)
{
    // Handed back through the application, which outlives the list: closing it never waits for a decode, and a
    // logo that lands after the receiver went is dropped.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(), [path, bound = m_bound] { return read(path, bound); },
        [receiver = QPointer<QObject>(m_receiver), done = std::move(done)](QImage image) {
            if (receiver)
                done(std::move(image));
        });
}

QImage LogoDecoder::read(const QString& path, QSize bound)
{
    return FS::readImageFile(path, bound);
}

}  // namespace Modpacks
