#include "StreamLines.h"

#include "util/MainThreadCheck.h"

QStringList StreamLines::take(const QByteArray& read)
{
    // A flooding game fills reads of 64 KiB: the window must not decode and split them.
    MainThreadCheck::warnIfMain("splitting a process's output into lines");
    QString text = m_decoder.isValid() ? m_decoder.decode(read) : QString();
    text.prepend(m_leftover);
    text.remove(u'\r');
    QStringList split = text.split(u'\n');
    m_leftover = split.takeLast();
    QStringList lines;
    lines.reserve(split.size());
    for (QString& line : split) {
        cutLong(line, lines);
        lines.append(std::move(line));
    }
    cutLong(m_leftover, lines);
    return lines;
}

void StreamLines::cutLong(QString& line, QStringList& into) const
{
    if (line.size() <= m_maxLineLength)
        return;
    qsizetype at = 0;
    while (line.size() - at > m_maxLineLength) {
        // A character outside the basic plane is never cut in two.
        const qsizetype length =
            line.at(at + m_maxLineLength - 1).isHighSurrogate() ? m_maxLineLength - 1 : m_maxLineLength;
        into.append(line.mid(at, length));
        at += length;
    }
    line.remove(0, at);
}
