#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QLinearGradient>
#include <QPalette>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

#include "StallPhase.h"
#include "TestFiles.h"
#include "archive/Hasher.h"

namespace StallBench {
// A window's background painted as styles paint theirs, with a gradient: Qt splits such a fill of a large
// window across its own pool and waits for the parts.
class GradientWindow final : public QWidget
{
public:
    GradientWindow()
    {
        QLinearGradient gradient(0, 0, 1400, 900);
        gradient.setColorAt(0, QColor(20, 30, 40));
        gradient.setColorAt(1, QColor(90, 110, 140));
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Window, gradient);
        setPalette(palette);
        setAutoFillBackground(true);
        resize(1400, 900);
    }
};

// The window repainted at every frame while 400 files of 1 MiB are hashed, as a mod folder's first look
// does. `onQtsPool` queues the same hashing on Qt's global pool, as the launcher did before its work had a
// pool of its own: the baseline the figure is compared with.
inline FlowResult paintWhileHashing(Phase& phase, bool onQtsPool)
{
    constexpr int files = 400;
    const QString folder = phase.dataPath() + "/hashed";
    const QByteArray body(1 << 20, 'h');
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths << QString("%1/mod-%2.jar").arg(folder).arg(i);
        writeFile(paths.last(), body + QByteArray::number(i));
    }
    GradientWindow window;
    window.show();
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, &window, [&window] { window.repaint(); });
    auto hashed = std::make_shared<std::atomic<int>>(0);
    std::vector<Hashing::Hasher::Ptr> hashers;
    StallWindow meter;
    frames.start(16);
    step([&] {
        for (const QString& path : std::as_const(paths)) {
            if (onQtsPool) {
                QThreadPool::globalInstance()->start([path, hashed] {
                    QFile file(path);
                    QCryptographicHash hash(QCryptographicHash::Sha1);
                    if (file.open(QIODevice::ReadOnly))
                        hash.addData(&file);
                    ++*hashed;
                });
                continue;
            }
            auto hasher = Hashing::createHasher(path, "sha1");
            QObject::connect(hasher.get(), &Task::finished, hasher.get(), [hashed] { ++*hashed; });
            hasher->start();
            hashers.push_back(hasher);
        }
    });
    const bool ended = waitFor([&] { return *hashed == files; });
    frames.stop();
    if (!ended)
        return {};
    return meter.close();
}
}  // namespace StallBench
