#include "StreamLines.h"

#include "util/MainThreadCheck.h"

QStringList StreamLines::take(const QByteArray& read)
{
    // A flooding game fills reads of 64 KiB: the window must not decode and split them.
    MainThreadCheck::warnIfMain("splitting a process's output into lines");
    QString text = m_decoder.isValid() ? m_decoder.decode(read) : QString();
    text.prepend(m_leftover);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    m_leftover = lines.takeLast();
    return lines;
}
