#include "MessageLevel.h"

MessageLevel MessageLevel::fromName(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == "LAUNCHER")
        return Launcher;
    if (upper == "TRACE")
        return Trace;
    if (upper == "DEBUG")
        return Debug;
    if (upper == "INFO")
        return Info;
    if (upper == "MESSAGE")
        return Message;
    if (upper == "WARNING" || upper == "WARN")
        return Warning;
    if (upper == "ERROR" || upper == "CRITICAL")
        return Error;
    if (upper == "FATAL")
        return Fatal;
    return Unrecognised;
}

MessageLevel MessageLevel::fromQtMsgType(QtMsgType type)
{
    switch (type) {
        case QtDebugMsg:
            return Debug;
        case QtWarningMsg:
            return Warning;
        case QtCriticalMsg:
            return Error;
        case QtFatalMsg:
            return Fatal;
        case QtInfoMsg:
            return Info;
    }
    return Unrecognised;
}

MessageLevel MessageLevel::takeFromLine(QString& line)
{
    const qsizetype end = line.indexOf("]!");
    if (end < 0 || !line.startsWith("!!["))
        return Unrecognised;
    const MessageLevel level = fromName(line.mid(3, end - 3));
    line = line.mid(end + 2);
    return level;
}

MessageLevel MessageLevel::takeFromLauncherLine(QString& line)
{
    qsizetype skipped = 0;
    while (skipped < line.size()) {
        const QChar c = line.at(skipped);
        if (!c.isDigit() && !c.isSpace() && c != '.')
            break;
        ++skipped;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || skipped >= line.size())
        return Unrecognised;
    const MessageLevel level =
        colon > skipped ? fromName(line.mid(skipped, colon - skipped)) : MessageLevel(Unrecognised);
    line = line.mid(colon + 2);
    return level;
}
