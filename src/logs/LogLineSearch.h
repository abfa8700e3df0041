#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

// Looks for a text in a log's lines as the console's search does: letter case ignored, matches inside words,
// never across lines, wrapping around once.
namespace LogLineSearch {
// From this many lines on a search takes milliseconds: it belongs off the GUI thread.
inline constexpr qsizetype LongLogLines = 4096;

// Before the character `offset` of line `line`; `line` may be the line count (past the last line).
struct Place
{
    int line = 0;
    int offset = 0;
};

// A match of the searched text, starting at character `start` of line `line`.
struct Hit
{
    int line = 0;
    int start = 0;
};

struct Request
{
    QString what;
    // Forward: where the selection ends; backward: where it starts.
    Place from;
    bool reverse = false;
    // Whether a miss goes on from the other end; a search that began there has seen everything already.
    bool wrap = true;
};

// The first match starting at or after `from` (backward: the last one starting before it); on a miss with
// `wrap`, the first (last) match of all. Nothing when there is none or `stop` was set meanwhile.
std::optional<Hit> find(const QStringList& lines, const Request& request, const std::atomic_bool* stop = nullptr);
}  // namespace LogLineSearch
