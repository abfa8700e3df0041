/*
 * Assembles a log line piece by piece: time, level, category, message, then function and line
 * number. Only the function name is asked of Qt, which means swapping the process-wide message
 * pattern for a moment, so nothing else may format through Qt's pattern during that call.
 */
#include "LogLineFormat.h"

#include <QLatin1StringView>
#include <cstdio>
#include <cstring>

#include "app/LauncherLog.h"

namespace {
const char* levelText(QtMsgType type, bool ansi)
{
    switch (type) {
        case QtDebugMsg:
            return ansi ? "\033[1m\033[32mD:\033[0m" : "Debug:";
        case QtInfoMsg:
            return ansi ? "\033[1m\033[34mI:\033[0m" : "Info:";
        case QtWarningMsg:
            // Ends with 22, which switches off bold only, so the colour runs on through the
            // message until the reset before the function name. Debug and information labels reset
            // everything at once.
            return ansi ? "\033[1m\033[33mW:\033[22m" : "Warning:";
        case QtCriticalMsg:
            return ansi ? "\033[1m\033[31mC:\033[22m" : "Critical:";
        case QtFatalMsg:
            return ansi ? "\033[1m\033[7m\033[31mF:\033[22m" : "Fatal:";
    }
    return "";
}

bool showsCategory(const char* category)
{
    return category && std::strcmp(category, "default") != 0;
}
}  // namespace

LogLineFormat::LogLineFormat()
{
    // Times in the log count from this object's construction.
    m_clock.start();
}

QString LogLineFormat::format(Style style, QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const qint64 elapsed = m_clock.elapsed();
    char time[32];
    // Seconds padded to six places, then milliseconds: 12345 ms gives "    12.345".
    std::snprintf(time, sizeof time, "%6u.%03u", unsigned(elapsed / 1000), unsigned(elapsed % 1000));
    const bool ansi = style == Style::Ansi;

    QString line;
    line.reserve(message.size() + 128);
    if (ansi)
        line += QLatin1StringView("\033[2m");
    line += QLatin1StringView(time);
    if (ansi)
        line += QLatin1StringView("\033[0m");
    line += QLatin1Char(' ');
    line += QLatin1StringView(levelText(type, ansi));
    line += QLatin1Char(' ');
    if (showsCategory(context.category)) {
        line += QLatin1StringView(ansi ? "\033[1m[" : "[");
        line += QLatin1StringView(context.category);
        line += QLatin1StringView(ansi ? "]\033[22m " : "] ");
    }
    line += message;
    line += QLatin1StringView(ansi ? " \033[0m\033[2m(" : " (");
    line += functionName(context.function);
    line += QLatin1Char(':');
    line += QString::number(context.line);
    line += QLatin1Char(')');
    if (ansi)
        line += QLatin1StringView("\033[0m");
    return line;
}

QString LogLineFormat::functionName(const char* function)
{
    // The key is the pointer, not the text, so a hit counts only if the text still matches;
    // another name may since occupy the same address.
    auto it = m_functions.find(function);
    if (it != m_functions.end() && (!function || it->source == function))
        return it->shown;
    QMessageLogContext only(nullptr, 0, function, nullptr);
    qSetMessagePattern(QStringLiteral("%{function}"));
    const QString shown = qFormatLogMessage(QtDebugMsg, only, QString());
    // Must follow the swap above, or later messages formatted by Qt would show the function name
    // alone.
    qSetMessagePattern(LauncherLog::defaultLogFormat());
    m_functions.insert(function, {QByteArray(function), shown});
    return shown;
}
