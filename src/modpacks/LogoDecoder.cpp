#include "LogoDecoder.h"

#include "filesystem/ImageFile.h"
#include "tasks/GuardedPoolRun.h"

namespace Modpacks {

LogoDecoder::LogoDecoder(QObject* receiver, QSize bound) : m_receiver(receiver), m_bound(bound) {}

void LogoDecoder::decode(const QString& path, std::function<void(QImage)> done)
{
    // Handed back through the application, which outlives the list: closing it never waits for a decode, and a
    // logo that lands after the receiver went is dropped. A list's logos come a row each, in bursts.
    runSmallJobFor(
        m_receiver, [path, bound = m_bound] { return read(path, bound); },
        [done = std::move(done)](QImage image) { done(std::move(image)); });
}

QImage LogoDecoder::read(const QString& path, QSize bound)
{
    return FS::readImageFile(path, bound);
}

}  // namespace Modpacks
