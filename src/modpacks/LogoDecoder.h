#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QObject;

namespace Modpacks {

// Reads downloaded logos on the pool, scaled down to the size a list paints them, and hands each image back
// to the GUI thread, so that neither the arrival of a logo nor its first paint waits for the disk.
class LogoDecoder final
{
public:
    // Logos larger than `bound` are scaled down to fit it, keeping their shape. `receiver` lives on the GUI
    // thread; answers reach it while it lives, and nobody waits for a decode still running when it goes.
    LogoDecoder(QObject* receiver, QSize bound);
    LogoDecoder(const LogoDecoder&) = delete;
    LogoDecoder& operator=(const LogoDecoder&) = delete;

    // `done` gets a null image when the file is missing or no image.
    void decode(const QString& path, std::function<void(QImage)> done);

    // The decode itself; on the pool only.
    static QImage read(const QString& path, QSize bound);

private:
    QObject* const m_receiver;
    const QSize m_bound;
};

}  // namespace Modpacks
