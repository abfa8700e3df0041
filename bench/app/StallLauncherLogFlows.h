#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "StallDriving.h"
#include "StallPhase.h"
#include "app/LauncherLog.h"
#include "logs/LogModel.h"

// The stall benchmark's flows over the launcher's own log: warnings raised on the main thread, as a broken
// pack's failed downloads raise one each, while the log writes into the data folder and standard error goes
// to a file on the same disk or to a parent that reads its pipe slowly.
namespace StallBench {
// Standard error sent elsewhere for the life of the object.
class StderrRedirect
{
public:
    explicit StderrRedirect(int target)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(target, STDERR_FILENO);
    }
    ~StderrRedirect()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    Q_DISABLE_COPY_MOVE(StderrRedirect)

private:
    int m_saved = -1;
};

// A parent program that reads the launcher's standard error 4 KiB at a time, every few milliseconds.
class SlowPipeReader
{
public:
    SlowPipeReader()
    {
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            return;
        m_readEnd = ends[0];
        m_writeEnd = ends[1];
        m_reader = std::thread([this] {
            char buffer[4096];
            while (::read(m_readEnd, buffer, sizeof buffer) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }
    ~SlowPipeReader()
    {
        if (m_writeEnd >= 0)
            ::close(m_writeEnd);
        if (m_reader.joinable())
            m_reader.join();
        if (m_readEnd >= 0)
            ::close(m_readEnd);
    }
    Q_DISABLE_COPY_MOVE(SlowPipeReader)
    int writeEnd() const { return m_writeEnd; }

private:
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::thread m_reader;
};

// 2,000 warnings on the main thread, 100 per click, into an installed launcher log.
inline FlowResult logWarningsOnTheMainThread(Phase& phase, bool slowPipe)
{
    constexpr int clicks = 20;
    constexpr int perClick = 100;
    const QString folder = phase.dataPath() + "/launcher-log-flow";
    QDir().mkpath(folder);
    SlowPipeReader pipe;
    const int stderrFile =
        ::open(QFile::encodeName(folder + "/stderr.txt").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int target = slowPipe ? pipe.writeEnd() : stderrFile;
    if (target < 0) {
        qCWarning(stallBench) << "no standard error to log into";
        return {};
    }
    FlowResult stall;
    {
        StderrRedirect redirect(target);
        std::unique_ptr<QFile> file = LauncherLog::openCurrent(folder);
        LogModel model;
        LauncherLog::Installation installation(file.get(), &model);
        StallWindow window;
        for (int click = 0; click < clicks; ++click) {
            step([&] {
                for (int i = 0; i < perClick; ++i)
                    qCWarning(stallBench).noquote()
                        << "Could not download" << QString("mods/some-mod-%1.jar").arg(click * perClick + i)
                        << ": the server answered 404 Not Found";
            });
            turnFor(10);
        }
        stall = window.close();
        LauncherLog::closeFile();
    }
    ::close(stderrFile);
    return stall;
}
}  // namespace StallBench
