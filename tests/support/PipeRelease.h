#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Runs `work` on a thread of its own and says whether it ended within 5 s while the test's `pipe` had no writer.
// A work held in the pipe's open for reading is let go by a writer's open afterwards, tried until it ended (5 s
// at most: the thread may not have reached its open yet, where no writer can meet it), so the test never hangs.
inline bool endsWhilePipeWaits(const QString& pipe, const std::function<void()>& work)
{
    std::atomic<bool> done = false;
    std::thread running([&] {
        work();
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 5000);
    QElapsedTimer tried;
    tried.start();
    while (!done.load() && tried.elapsed() < 5000) {
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    running.join();
    return ended;
}
