#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Lets go of a thread that a test's pipe holds in its open for reading: a writer's open releases it. Tried until
// `done` is set, 5 s at most, as the thread may not have reached its open yet, where no writer can meet it.
inline void letGoOfPipeOpen(const QString& pipe, const std::atomic<bool>& done)
{
    QElapsedTimer tried;
    tried.start();
    while (!done.load() && tried.elapsed() < 5000) {
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
