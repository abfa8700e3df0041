#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "filesystem/StagedFile.h"

namespace Net {
// Writes a body into its staged file on the pool, the chunks in the order they came, so that a large
// download's writes and flushes never hold the thread that receives it. One pool thread at a time takes
// whatever has arrived meanwhile; the first failure stops the writes and is kept for error().
class PoolFileStream final
{
public:
    // On the pool after the last write, with the file still open: empty when it went well, else why not. It may
    // take the file.
    using Last = std::function<QString(std::unique_ptr<StagedFile>& file)>;
    // On the stream's thread afterwards: the file unless it failed or `last` took it, and what went wrong.
    using Then = std::function<void(std::unique_ptr<StagedFile> file, const QString& error)>;

    // Goes on writing into `opened`, with what was written to it already; without one, a staged file for
    // `target` is opened on the pool before the first chunk. `hold` is let go once nothing of the stream is left
    // on the pool and `then` has run, its file dropped or handed on.
    PoolFileStream(std::unique_ptr<StagedFile> opened,
                   const QString& target,
                   StagedFile::Sync sync,
                   std::shared_ptr<void> hold);
    // Unless finished, the file is dropped on the pool.
    ~PoolFileStream();
    PoolFileStream(const PoolFileStream&) = delete;
    PoolFileStream& operator=(const PoolFileStream&) = delete;

    void write(const QByteArray& chunk);
    // Whether what waits for the pool is below the stream's bound: a writer that goes on meanwhile holds the rest
    // itself, a download in its reply's bounded buffer, and the server waits.
    bool hasRoom() const;
    // Calls `room` on the stream's thread once what waits for the pool is down to half the bound (at once, queued,
    // when it is); never once the stream is gone. A later call takes the place of an earlier one.
    void callWhenRoom(std::function<void()> room);
    // The bound, for tests that make it small; 0 goes back to the launcher's own.
    static void setBoundForTests(qint64 bytes);
    // Why a write failed, once the pool has met it; empty so far.
    QString error() const;
    // Ends the writes: `last` runs after them and `then` after it, even once the stream is gone. Nothing may be
    // written afterwards.
    void finish(Last last, Then then);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
}  // namespace Net
