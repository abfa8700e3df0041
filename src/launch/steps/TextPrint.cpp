/*
 * Both constructors store a line list, sent in one signal before success.
 */
#include "TextPrint.h"

TextPrint::TextPrint(LaunchTask* parent, const QStringList& lines, MessageLevel level)
    : LaunchStep(parent), m_lines(lines), m_level(level)
{}

TextPrint::TextPrint(LaunchTask* parent, const QString& line, MessageLevel level)
    : TextPrint(parent, QStringList{line}, level)
{}

void TextPrint::executeTask()
{
    emit logLines(m_lines, m_level);
    emitSucceeded();
}

bool TextPrint::abort()
{
    // Only a running step reports the abort; true comes back regardless.
    if (isRunning())
        emitAborted();
    return true;
}
