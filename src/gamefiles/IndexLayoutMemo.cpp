/*
 * Keeps one asset index layout in a single mutex-guarded slot, keyed by absolute path and by the
 * file's size, modification time and change time. A reader asks for the layout with fresh facts
 * and, on a miss, parses the index and stores the result. Any difference in path or facts is a
 * miss.
 */
#include "IndexLayoutMemo.h"

#include <QFileInfo>
#include <mutex>

namespace IndexLayoutMemo {
namespace {
struct Remembered
{
    QString path;
    Platform::FileFacts facts;
    Layout layout;
};

bool sameTime(const Platform::FileTime& a, const Platform::FileTime& b)
{
    return a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
}

// A rewrite in place changes the change time even when it keeps the size and sets the modification time back.
bool sameFile(const Platform::FileFacts& a, const Platform::FileFacts& b)
{
    return a.size == b.size && sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

std::mutex g_lock;
std::optional<Remembered> g_remembered;
}  // namespace

void remember(const QString& path, const Platform::FileFacts& facts, Layout layout)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::lock_guard lock(g_lock);
    // Replaces whatever was held: after index A and then B are stored, asking for A misses until
    // it is parsed again.
    g_remembered = Remembered{absolute, facts, layout};
}

std::optional<Layout> recall(const QString& path, const Platform::FileFacts& facts)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::lock_guard lock(g_lock);
    if (!g_remembered || g_remembered->path != absolute || !sameFile(g_remembered->facts, facts))
        return std::nullopt;
    return g_remembered->layout;
}
}  // namespace IndexLayoutMemo
