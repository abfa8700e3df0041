/*
 * Looks up a key's raw text in a desktop entry and splits an Exec value into arguments. The split
 * makes two passes, because a backslash in an argument is escaped once for quoting and again for
 * the string.
 */
#include "DesktopEntryReader.h"

#include <QFile>

namespace DesktopEntryReader {
QString value(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // The first match in the file wins, whatever its group. Including `=` keeps `Name` from
        // matching `Name[fr]`.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

QStringList execArguments(const QString& execValue)
{
    QString unescaped;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        if (execValue[i] == '\\' && i + 1 < execValue.size()) {
            const QChar next = execValue[++i];
            unescaped += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
        } else {
            unescaped += execValue[i];
        }
    }
    QStringList args;
    QString current;
    bool quoted = false;
    bool inArg = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Tested before the quoting, so `%%` becomes `%` inside and outside quotes; a single `%`
        // stays.
        if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
            inArg = true;
        } else if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            // `inArg` is set at the opening quote, so `""` still counts as an empty argument.
            quoted = inArg = true;
        } else if (c == ' ') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    return args;
}
}  // namespace DesktopEntryReader
