#pragma once

#include <QFuture>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

class QObject;

namespace Modpacks {

// Reads downloaded logos on the pool, scaled down to the size a list paints them, and hands each image to
// the receiver's thread, so that neither the arrival of a logo nor its first paint waits for the disk.
class LogoDecoder final
{
public:
    // Logos larger than `bound` are scaled down to fit it, keeping their shape. `receiver` outlives the decoder.
    LogoDecoder(QObject* receiver, QSize bound);
    // Waits for the decodes still running: their answers are queued to the receiver.
    ~LogoDecoder();
    LogoDecoder(const LogoDecoder&) = delete;
    LogoDecoder& operator=(const LogoDecoder&) = delete;

    // `done` gets a null image when the file is missing or no image.
    void decode(const QString& path, std::function<void(QImage)> done);

    // The decode itself; on the pool only.
    static QImage read(const QString& path, QSize bound);

private:
    QObject* const m_receiver;
    const QSize m_bound;
    QList<QFuture<void>> m_decodes;
};

}  // namespace Modpacks
