#include "LogLineSearch.h"

#include <algorithm>

#include "util/MainThreadCheck.h"

namespace LogLineSearch {
namespace {
// How many lines go by between two looks at the stop flag.
constexpr int StopCheckLines = 1024;

// A line as a console block holds it and its search reads it: a line break is a line separator there, and a
// no-break space reads as a space.
QString searchable(const QString& line)
{
    if (!line.contains(u'\n') && !line.contains(QChar::Nbsp))
        return line;
    QString text = line;
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(QChar::Nbsp, u' ');
    return text;
}

class Scan
{
public:
    Scan(const QStringList& lines, const QString& what, const std::atomic_bool* stop)
        : m_lines(lines), m_what(what), m_stop(stop)
    {}
    bool stopped() const { return m_stopped; }

    // The first match in lines [first, last], at or after `offset` in the first of them.
    std::optional<Hit> forward(int first, int offset, int last)
    {
        for (int line = first; line <= last && !stopAsked(line); ++line) {
            const qsizetype at = searchable(m_lines.at(line)).indexOf(m_what, offset, Qt::CaseInsensitive);
            if (at >= 0)
                return Hit{line, int(at)};
            offset = 0;
        }
        return {};
    }

    // The last match in lines [last, first] going up, starting at or before `offset` in the first of them
    // (-1: anywhere in it).
    std::optional<Hit> backward(int first, int offset, int last)
    {
        for (int line = first; line >= last && !stopAsked(line); --line) {
            const QString text = searchable(m_lines.at(line));
            const qsizetype from = offset >= 0 ? offset : text.size() - 1;
            if (from >= 0) {
                const qsizetype at = text.lastIndexOf(m_what, from, Qt::CaseInsensitive);
                if (at >= 0)
                    return Hit{line, int(at)};
            }
            offset = -1;
        }
        return {};
    }

private:
    bool stopAsked(int line)
    {
        if (m_stop && line % StopCheckLines == 0 && m_stop->load(std::memory_order_relaxed))
            m_stopped = true;
        return m_stopped;
    }

    const QStringList& m_lines;
    const QString& m_what;
    const std::atomic_bool* m_stop;
    bool m_stopped = false;
};
}  // namespace

std::optional<Hit> find(const QStringList& lines, const Request& request, const std::atomic_bool* stop)
{
    if (request.what.isEmpty() || lines.isEmpty())
        return {};
    if (lines.size() >= LongLogLines)
        MainThreadCheck::warnIfMain("searching a long log");
    const int count = int(lines.size());
    const int line = std::clamp(request.from.line, 0, count);
    const int offset = line < count ? request.from.offset : 0;
    Scan scan(lines, request.what, stop);
    std::optional<Hit> hit;
    if (!request.reverse) {
        hit = scan.forward(line, offset, count - 1);
        // Nothing from the start place on: the first match of all lies before it, in its own line at the latest.
        if (!hit && request.wrap && !scan.stopped())
            hit = scan.forward(0, 0, std::min(line, count - 1));
    } else {
        // A match must start before the start place; at a line's start that is in the line above.
        hit = offset > 0 ? scan.backward(line, offset - 1, 0) : scan.backward(line - 1, -1, 0);
        // Nothing before it: the last match of all lies after it, in its own line at the earliest.
        if (!hit && request.wrap && !scan.stopped())
            hit = scan.backward(count - 1, -1, std::min(line, count - 1));
    }
    return scan.stopped() ? std::nullopt : hit;
}
}  // namespace LogLineSearch
